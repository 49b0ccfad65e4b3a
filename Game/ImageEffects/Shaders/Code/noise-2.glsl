void main() { SV_Target0 = fxNoisy(false, true); }
#endif
