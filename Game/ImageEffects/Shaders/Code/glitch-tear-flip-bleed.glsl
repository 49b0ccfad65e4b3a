void main() { SV_Target0 = fxTear(true, true); }
#endif
