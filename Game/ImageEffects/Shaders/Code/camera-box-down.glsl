// The four texels around the point averaged.
void main()
{
    vec2 texel = 0.5 / vec2(textureSize(_MainTex, 0));
    SV_Target0 = (texture(_MainTex, uv + texel) + texture(_MainTex, uv - texel) +
                  texture(_MainTex, uv + vec2(texel.x, -texel.y)) + texture(_MainTex, uv + vec2(-texel.x, texel.y))) *
                 0.25;
}
#endif
