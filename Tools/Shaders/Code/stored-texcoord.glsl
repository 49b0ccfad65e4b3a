#version 100
precision highp float;
// Opening parts of the full-screen passes drawn as blits.
varying highp vec2 vs_TEXCOORD0;
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
void main()
{
    vs_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
