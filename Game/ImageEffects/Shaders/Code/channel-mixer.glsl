uniform vec4 _Red;
uniform vec4 _Green;
uniform vec4 _Blue;
uniform vec4 _Constant;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 v = vec3(dot(c.rgb, _Red.rgb), dot(c.rgb, _Green.rgb), dot(c.rgb, _Blue.rgb)) + _Constant.rgb;
    SV_Target0 = vec4(v, c.a);
}
#endif
