#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 100
precision mediump float;
uniform mediump vec4 _Color;
void main()
{
    gl_FragData[0] = _Color;
}
#endif
