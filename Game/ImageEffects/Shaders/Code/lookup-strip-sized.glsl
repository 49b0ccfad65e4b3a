uniform float _Amount;
vec3 fxLookup(vec3 c)
{
    vec2 size = vec2(textureSize(_LookupTex, 0));
    return fxStripLookup(c, 1.0 / size, size.y - 1.0);
}
