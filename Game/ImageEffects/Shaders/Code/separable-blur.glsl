uniform highp vec4 _Direction;
void main()
{
    const float w[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    vec4 sum = texture(_MainTex, uv) * w[0];
    for (int i = 1; i < 5; ++i)
    {
        vec2 step = _Direction.xy * float(i);
        sum += (texture(_MainTex, uv + step) + texture(_MainTex, uv - step)) * w[i];
    }
    SV_Target0 = sum;
}
#endif
