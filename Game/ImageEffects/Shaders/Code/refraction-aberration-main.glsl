void main() { SV_Target0 = fxRefracted(); }
#endif
