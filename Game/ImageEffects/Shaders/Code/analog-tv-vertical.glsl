void main() { SV_Target0 = fxAnalogTV(false, true); }
#endif
