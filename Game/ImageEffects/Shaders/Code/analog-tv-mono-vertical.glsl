void main() { SV_Target0 = fxAnalogTV(true, true); }
#endif
