void main() { SV_Target0 = fxStitched(uv, true); }
#endif
