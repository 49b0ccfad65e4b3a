uniform vec4 _Red;
uniform vec4 _Green;
uniform vec4 _Blue;
float fxCurve(float x, vec4 k)
{
    float a = pow(x, k.y);
    return a / (a + pow(1.0 - x, k.y) * k.x);
}
void main()
{
    vec4 c = clamp(texture(_MainTex, uv), 0.0, 1.0);
    SV_Target0 = vec4(fxCurve(c.r, _Red), fxCurve(c.g, _Green), fxCurve(c.b, _Blue), c.a);
}
#endif
