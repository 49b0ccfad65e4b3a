// Occlusion from samples in the hemisphere around the normal, their
// directions turned by the random texture; the result in all channels,
// 1 unoccluded.
#ifndef AO_SAMPLES
#define AO_SAMPLES 8
#endif
const vec3 kDirections[8] = vec3[8](vec3(0.53, 0.85, 0.12), vec3(-0.71, 0.32, 0.62), vec3(0.14, -0.73, 0.67),
                                   vec3(-0.35, -0.41, 0.84), vec3(0.91, -0.16, 0.38), vec3(-0.88, -0.29, 0.37),
                                   vec3(0.22, 0.39, 0.89), vec3(-0.08, 0.96, 0.27));
void main()
{
    float depth;
    vec3 normal;
    depthNormalAt(uv, depth, normal);
    vec3 turn = texture(_RandomTexture, uv * _NoiseScale.xy).rgb * 2.0 - 1.0;
    float scale = _Params.x / max(depth, 0.0001) / _FarCorner.z;
    float occlusion = 0.0;
    for (int i = 0; i < AO_SAMPLES; ++i)
    {
        float grow = 0.4 + 0.6 * float(i + 1) / float(AO_SAMPLES);
        vec3 direction = reflect(kDirections[i % 8], normalize(turn + vec3(0.0001))) * grow;
        direction *= sign(dot(direction, normal) + 0.0001);
        vec2 at = uv + direction.xy * scale;
        float sampleDepth;
        vec3 sampleNormal;
        depthNormalAt(at, sampleDepth, sampleNormal);
        float difference = (depth - sampleDepth) * _FarCorner.z;
        if (difference > _Params.y)
            occlusion += pow(clamp(1.0 - difference / (_Params.x * _FarCorner.z + 0.0001), 0.0, 1.0), _Params.z);
    }
    float visible = 1.0 - clamp(occlusion / float(AO_SAMPLES) * _Params.w, 0.0, 1.0);
    SV_Target0 = vec4(visible);
}
#endif
