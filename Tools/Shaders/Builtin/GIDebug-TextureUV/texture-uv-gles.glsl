#ifdef VERTEX
#version 100
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 kavel_LightmapST;
uniform highp vec4 kavel_DynamicLightmapST;
uniform mediump float _StaticUV1;
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    highp vec4 st = _StaticUV1 > 0.5 ? kavel_LightmapST : kavel_DynamicLightmapST;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * st.xy + st.zw;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
#version 100
precision highp float;
uniform lowp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
varying highp vec2 xlv_TEXCOORD0;
void main()
{
    vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
    vec3 rgb = _Decode_HDR.x > 0.0 ? c.rgb * (_Decode_HDR.x * pow(c.a, _Decode_HDR.y)) : c.rgb;
    rgb = _ConvertToLinearSpace > 0.5 ? pow(max(rgb, vec3(0.0)), vec3(2.2)) : rgb;
    gl_FragData[0] = vec4(rgb, 1.0);
}
#endif
