uniform float _Exposure;
uniform vec4 _Balance;
uniform float _Amount;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 film = 1.0 / (1.0 + exp(-(c.rgb - 0.5) * _Exposure));
    vec3 dyed = vec3(film.r * _Balance.r, (film.g + film.b) * 0.5 * _Balance.g, (film.r + film.b) * 0.5 * _Balance.b);
    SV_Target0 = vec4(mix(c.rgb, clamp(dyed + c.rgb * (1.0 - _Balance.rgb), 0.0, 1.0), _Amount), c.a);
}
#endif
