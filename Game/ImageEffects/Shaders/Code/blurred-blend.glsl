uniform lowp sampler2D _Blurred;
uniform float _Amount;
void main()
{
    SV_Target0 = mix(texture(_MainTex, uv), texture(_Blurred, uv), _Amount);
}
#endif
