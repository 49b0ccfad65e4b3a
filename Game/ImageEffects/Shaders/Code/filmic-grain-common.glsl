// The grain's strength by tone: the base everywhere, more in the shadows
// below the mid grey and in the highlights above it.
uniform lowp sampler2D _NoiseTex;
uniform vec4 _NoisePerChannel;
uniform vec4 _NoiseTilingPerChannel;
uniform vec4 _MidGrey;
uniform vec4 _NoiseAmount;
uniform float _FrameNumber;
float grainStrength(vec3 c)
{
    float t = fxLuma(c);
    float shadows = clamp(1.0 + _MidGrey.z * t, 0.0, 1.0);
    float highlights = clamp((t - _MidGrey.x) * _MidGrey.y, 0.0, 1.0);
    return _NoiseAmount.x + _NoiseAmount.y * shadows + _NoiseAmount.z * highlights;
}
// The grain as offsets around zero.
vec3 grainApplied(vec3 c, vec3 grain)
{
    return c + (grain * 2.0 - 1.0) * _NoisePerChannel.rgb * grainStrength(c);
}
