#ifdef VERTEX
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 kavel_LightmapST;
uniform highp vec4 kavel_DynamicLightmapST;
uniform mediump float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD1;
in highp vec4 in_TEXCOORD2;
void main()
{
    highp vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1.xy * kavel_LightmapST.xy + kavel_LightmapST.zw
                                     : in_TEXCOORD2.xy * kavel_DynamicLightmapST.xy + kavel_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, in_POSITION0.z * 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform mediump vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
