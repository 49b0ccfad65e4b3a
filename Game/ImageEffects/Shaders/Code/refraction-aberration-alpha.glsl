void main() { SV_Target0 = vec4(fxRefracted().rgb, texture(_MainTex, uv).a); }
#endif
