uniform vec4 _RedClamp;
uniform vec4 _GreenClamp;
uniform vec4 _BlueClamp;
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(clamp(c.r, _RedClamp.x, _RedClamp.y), clamp(c.g, _GreenClamp.x, _GreenClamp.y),
                      clamp(c.b, _BlueClamp.x, _BlueClamp.y), c.a);
}
#endif
