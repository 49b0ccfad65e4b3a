uniform vec4 _Params;
uniform vec4 _VignetteColor;
float fxVignette()
{
    float d = distance(uv, _Params.xy) * 1.4142136;
    return clamp(pow(d, max(1.0 + _Params.z, 0.01)) * _Params.w, 0.0, 1.0);
}
