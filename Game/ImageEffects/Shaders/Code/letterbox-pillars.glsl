void main() { SV_Target0 = fxBars(uv.x); }
#endif
