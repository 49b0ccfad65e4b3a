// The quad's noise cell, one tiling per channel or one value for all.
vec3 gridGrain()
{
#ifdef GRAIN_MONO
    return vec3(texture(_NoiseTex, noiseUv * (_NoiseTilingPerChannel.x / 64.0)).r);
#else
    vec3 tiling = _NoiseTilingPerChannel.rgb / 64.0;
    return vec3(texture(_NoiseTex, noiseUv * tiling.r).r, texture(_NoiseTex, noiseUv * tiling.g).g,
                texture(_NoiseTex, noiseUv * tiling.b).b);
#endif
}
