#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
uniform mediump vec4 _Color;
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    vs_COLOR0 = _glesColor * _Color;
    vs_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 100
precision mediump float;
uniform lowp sampler2D _MainTex;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    mediump float a = texture2D(_MainTex, vs_TEXCOORD0).a;
    gl_FragData[0] = vec4(vs_COLOR0.rgb, vs_COLOR0.a * a);
}
#endif
