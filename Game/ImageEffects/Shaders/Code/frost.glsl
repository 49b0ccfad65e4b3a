void main() { SV_Target0 = fxFrosted(); }
#endif
