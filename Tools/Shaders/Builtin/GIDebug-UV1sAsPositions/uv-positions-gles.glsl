#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 kavel_LightmapST;
uniform highp vec4 kavel_DynamicLightmapST;
uniform mediump float _StaticUV1;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord1;
attribute highp vec4 _glesMultiTexCoord2;
void main()
{
    highp vec2 uv = _StaticUV1 > 0.5 ? _glesMultiTexCoord1.xy * kavel_LightmapST.xy + kavel_LightmapST.zw
                                     : _glesMultiTexCoord2.xy * kavel_DynamicLightmapST.xy + kavel_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(uv, _glesVertex.z * 0.0, 1.0);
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
