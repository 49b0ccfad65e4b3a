// The four taps of the multi-tap blit, one per texture coordinate set,
// averaged.
#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
in highp vec4 in_TEXCOORD2;
in highp vec4 in_TEXCOORD3;
out highp vec2 uv0;
out highp vec2 uv1;
out highp vec2 uv2;
out highp vec2 uv3;
void main()
{
    uv0 = in_TEXCOORD0.xy;
    uv1 = in_TEXCOORD1.xy;
    uv2 = in_TEXCOORD2.xy;
    uv3 = in_TEXCOORD3.xy;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp sampler2D _MainTex;
in highp vec2 uv0;
in highp vec2 uv1;
in highp vec2 uv2;
in highp vec2 uv3;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = (texture(_MainTex, uv0) + texture(_MainTex, uv1) + texture(_MainTex, uv2) + texture(_MainTex, uv3)) *
                 0.25;
}
#endif
