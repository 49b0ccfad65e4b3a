void main() { SV_Target0 = fxAnalogTV(true, false); }
#endif
