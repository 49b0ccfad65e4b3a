#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesColor;
varying mediump vec4 vs_COLOR0;
void main()
{
    vs_COLOR0 = _glesColor;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 100
precision mediump float;
varying mediump vec4 vs_COLOR0;
void main()
{
    gl_FragData[0] = vs_COLOR0;
}
#endif
