// The image times the mask in the colour-buffer slot.
uniform lowp sampler2D _ColorBuffer;
void main()
{
    SV_Target0 = texture(_MainTex, uv) * texture(_ColorBuffer, uv);
}
#endif
