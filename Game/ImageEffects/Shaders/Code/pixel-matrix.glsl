void main() { SV_Target0 = fxPixelMatrix(false); }
#endif
