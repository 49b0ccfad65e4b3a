// The mask alone, multiplied into the target by the blend state.
uniform lowp sampler2D _ColorBuffer;
void main()
{
    SV_Target0 = texture(_ColorBuffer, uv);
}
#endif
