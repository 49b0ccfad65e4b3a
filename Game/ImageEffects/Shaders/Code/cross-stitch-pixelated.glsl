void main() { SV_Target0 = fxStitched(fxStitchCell(), false); }
#endif
