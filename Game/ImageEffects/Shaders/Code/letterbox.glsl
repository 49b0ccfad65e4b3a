void main() { SV_Target0 = fxBars(uv.y); }
#endif
