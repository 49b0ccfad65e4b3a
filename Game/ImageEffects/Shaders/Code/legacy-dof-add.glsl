// The bokeh image added to the target.
void main()
{
    SV_Target0 = texture(_MainTex, uv);
}
#endif
