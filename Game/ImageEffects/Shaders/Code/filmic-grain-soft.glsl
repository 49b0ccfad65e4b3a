// The grain alone, for the combine to read softly.
void main()
{
    SV_Target0 = vec4(gridGrain(), 1.0);
}
#endif
