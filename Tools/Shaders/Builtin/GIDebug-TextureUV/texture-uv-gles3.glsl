#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 kavel_LightmapST;
uniform highp vec4 kavel_DynamicLightmapST;
uniform mediump float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 st = _StaticUV1 > 0.5 ? kavel_LightmapST : kavel_DynamicLightmapST;
    vs_TEXCOORD0 = in_TEXCOORD0.xy * st.xy + st.zw;
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    vec4 c = texture(_MainTex, vs_TEXCOORD0);
    vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (_Decode_HDR.x * pow(c.a, _Decode_HDR.y)) : c.rgb;
    rgb = _ConvertToLinearSpace > 0.5 ? pow(max(rgb, vec3(0.0)), vec3(2.2)) : rgb;
    SV_Target0 = vec4(rgb, 1.0);
}
#endif
