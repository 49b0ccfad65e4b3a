#ifdef FRAGMENT
uniform highp float _DstBlend;
uniform lowp sampler2D _CameraReflectionsTexture;
void main()
{
    vec3 reflection = texture2D(_CameraReflectionsTexture, ScreenUV()).rgb;
    // A multiplying blend (destination colour, zero) adds exponents: an LDR
    // light buffer holds 2^-light.
    gl_FragColor = _DstBlend == 0.0 ? exp2(-vec4(reflection, 0.0)) : vec4(reflection, 0.0);
}
#endif
