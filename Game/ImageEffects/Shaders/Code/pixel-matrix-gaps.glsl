void main() { SV_Target0 = fxPixelMatrix(true); }
#endif
