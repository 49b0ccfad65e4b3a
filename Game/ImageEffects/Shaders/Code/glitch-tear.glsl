void main() { SV_Target0 = fxTear(false, false); }
#endif
