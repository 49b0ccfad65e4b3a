void main() { SV_Target0 = fxTear(true, false); }
#endif
