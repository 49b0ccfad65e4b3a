// The source plus the bloom times the parameter's intensity (w).
uniform highp vec4 _Parameter;
uniform lowp sampler2D _Bloom;
void main()
{
    SV_Target0 = texture(_MainTex, uv) + texture(_Bloom, uv) * _Parameter.w;
}
#endif
