void main() { SV_Target0 = fxStitched(fxStitchCell(), true); }
#endif
