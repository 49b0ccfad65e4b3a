// Darker and blurrier towards the borders.
uniform float _Intensity;
uniform float _Blur;
uniform lowp sampler2D _VignetteTex;
void main()
{
    vec2 d = (uv - 0.5) * 2.0;
    float r = dot(d, d);
    vec4 c = texture(_MainTex, uv);
    c = mix(c, texture(_VignetteTex, uv), clamp(_Blur * r, 0.0, 1.0));
    SV_Target0 = c * (1.0 / (1.0 + _Intensity * r));
}
#endif
