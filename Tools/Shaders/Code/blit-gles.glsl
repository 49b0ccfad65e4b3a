#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    vs_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 100
precision mediump float;
uniform lowp sampler2D _MainTex;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    mediump vec4 c = texture2D(_MainTex, vs_TEXCOORD0);
    gl_FragData[0] = c;
}
#endif
