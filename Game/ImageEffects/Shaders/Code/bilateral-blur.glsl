uniform highp vec4 _Direction;
uniform float _Threshold;
uniform highp sampler2D _CameraDepthTexture;
void main()
{
    const float w[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    float d0 = texture(_CameraDepthTexture, uv).r;
    vec4 sum = texture(_MainTex, uv) * w[0];
    float total = w[0];
    for (int i = 1; i < 5; ++i)
    {
        for (int s = -1; s <= 1; s += 2)
        {
            vec2 at = uv + _Direction.xy * float(i * s);
            float edge = abs(texture(_CameraDepthTexture, at).r - d0) < _Threshold ? 1.0 : 0.0;
            sum += texture(_MainTex, at) * w[i] * edge;
            total += w[i] * edge;
        }
    }
    SV_Target0 = sum / total;
}
#endif
