#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 kavel_GUIClipTextureMatrix;
uniform mediump vec4 _Color;
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_TEXCOORD1;
void main()
{
    vs_COLOR0 = _glesColor * _Color;
    vs_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // GUI coordinates onto the clip texture: outside the visible rectangle
    // its transparent border is sampled.
    vs_TEXCOORD1 = (kavel_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
