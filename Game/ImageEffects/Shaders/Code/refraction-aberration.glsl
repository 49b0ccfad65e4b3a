uniform vec4 _Refraction;
// Each channel sampled through its own index of refraction about the centre.
vec4 fxRefracted()
{
    vec2 d = uv - 0.5;
    return vec4(texture(_MainTex, 0.5 + d / _Refraction.x).r, texture(_MainTex, 0.5 + d / _Refraction.y).g,
                texture(_MainTex, 0.5 + d / _Refraction.z).b, 1.0);
}
