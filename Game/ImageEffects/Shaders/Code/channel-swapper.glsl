uniform vec4 _Red;
uniform vec4 _Green;
uniform vec4 _Blue;
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(dot(c.rgb, _Red.rgb), dot(c.rgb, _Green.rgb), dot(c.rgb, _Blue.rgb), c.a);
}
#endif
