// The image times the intensity, added onto the target by the blend state.
uniform float _Intensity;
void main()
{
    SV_Target0 = texture(_MainTex, uv) * _Intensity;
}
#endif
