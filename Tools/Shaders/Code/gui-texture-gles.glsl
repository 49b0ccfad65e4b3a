#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
attribute highp vec4 _glesVertex;
attribute mediump vec4 _glesColor;
attribute highp vec4 _glesMultiTexCoord0;
varying mediump vec4 vs_COLOR0;
varying highp vec2 vs_TEXCOORD0;
void main()
{
    vs_COLOR0 = _glesColor;
    // The scale takes a texture padded to a power of two back to its image.
    vs_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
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
    gl_FragData[0] = texture2D(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
}
#endif
