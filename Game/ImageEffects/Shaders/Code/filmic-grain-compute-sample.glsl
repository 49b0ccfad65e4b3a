// The quad's noise cell moved on by the frame number; one value for all
// channels in monochrome.
vec3 gridGrain()
{
    vec2 at = fract(noiseUv + vec2(_FrameNumber * 0.618034, _FrameNumber * 0.414214));
#ifdef GRAIN_MONO
    return vec3(texture(_NoiseTex, at).r);
#else
    return texture(_NoiseTex, at).rgb;
#endif
}
