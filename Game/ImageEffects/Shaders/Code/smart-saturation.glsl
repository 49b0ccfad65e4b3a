uniform lowp sampler2D _CurveTex;
uniform float _Boost;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 hsv = fxRgbToHsv(c.rgb);
    float boost = texture(_CurveTex, vec2(hsv.y, 0.5)).a * 2.0 * _Boost;
    SV_Target0 = vec4(fxHsvToRgb(vec3(hsv.x, clamp(hsv.y * boost, 0.0, 1.0), hsv.z)), c.a);
}
#endif
