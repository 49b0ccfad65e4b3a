#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube _MainTex;
uniform float _Level;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    gl_FragData[0] = CUBE_LOD(_MainTex, vs_TEXCOORD0, _Level);
}
#endif
