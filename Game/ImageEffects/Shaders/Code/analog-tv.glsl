void main() { SV_Target0 = fxAnalogTV(false, false); }
#endif
