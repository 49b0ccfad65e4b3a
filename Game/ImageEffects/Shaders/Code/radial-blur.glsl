void main() { SV_Target0 = fxRadial(); }
#endif
