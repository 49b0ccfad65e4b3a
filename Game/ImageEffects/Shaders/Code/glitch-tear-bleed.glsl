void main() { SV_Target0 = fxTear(false, true); }
#endif
