void main()
{
    SV_Target0 = texture(_MainTex, uv);
}
#endif
