void main() { SV_Target0 = fxNoisy(true, false); }
#endif
