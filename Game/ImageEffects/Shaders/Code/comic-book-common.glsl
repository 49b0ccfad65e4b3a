uniform vec4 _StripParams;
uniform vec4 _StripParams2;
uniform vec4 _StripInner;
uniform vec4 _StripOuter;
uniform vec4 _FillColor;
uniform vec4 _Paper;
// Dark tones as bars, middle tones as strips, light tones as paper.
vec3 fxComic(vec3 c)
{
    float l = fxLuma(c);
    float t = dot(uv, _StripParams.xy) * _StripParams2.x;
    float strip = step(_StripParams2.y, abs(fract(t) - 0.5) * 2.0);
    vec3 inStrip = mix(_StripInner.rgb, _StripOuter.rgb, strip);
    vec3 drawn = l < _StripParams.z ? _FillColor.rgb : (l < _StripParams.w ? inStrip : _Paper.rgb);
    return mix(c, drawn, _StripParams2.z);
}
