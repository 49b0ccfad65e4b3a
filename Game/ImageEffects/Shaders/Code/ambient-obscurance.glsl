// Obscurance from a spiral of taps within the radius around the point,
// weighted by how far each lies above the surface; 0 open, 1 obscured.
void main()
{
    vec3 p = viewPositionAt(uv);
    vec3 n = normalize(cross(dFdy(p), dFdx(p)));
    float turn = texture(_RandomTexture, uv * 8.0).r * 6.2831853;
    float screenRadius = _Radius / max(abs(p.z), 0.0001) * abs(_ProjInfo.x) * 0.5 / max(abs(_ProjInfo.y), 1e-8);
    float sum = 0.0;
    for (int i = 0; i < 11; ++i)
    {
        float alpha = (float(i) + 0.5) / 11.0;
        float angle = alpha * 43.9822972 + turn;
        vec2 at = uv + vec2(cos(angle), sin(angle)) * alpha * clamp(screenRadius, 0.0, 0.25);
        vec3 v = viewPositionAt(at) - p;
        float vv = dot(v, v);
        float vn = dot(v, n);
        sum += max(0.0, vn + p.z * 0.002) * max(0.0, _Radius2 - vv) / (vv + 0.01);
    }
    float obscurance = clamp(sum * 2.0 * _Intensity / (11.0 * max(_Radius2 * _Radius2 * _Radius2, 1e-8)), 0.0, 1.0);
    SV_Target0 = vec4(obscurance);
}
#endif
