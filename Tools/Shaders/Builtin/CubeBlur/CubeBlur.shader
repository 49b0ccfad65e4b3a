// Blurs one mip level of a cubemap across each face.
Shader "Hidden/CubeBlur" {
Properties {
    _MainTex ("Cubemap", Cube) = "grey" {}
    _Level ("Level", Float) = 0
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-blur-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/cube-face-gles.glsl+../../Code/cube-blur-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 64
                Matrix 0 [glstate_matrix_mvp]
                BindCB "Globals" 0
                {{MSL:../../Code/cube-face-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-blur-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/cube-face-gles.glsl+../../Code/cube-blur-gles.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 16
                Float 0 [_Level]
                Float 4 [_Texel]
                Float 8 [_Scale]
                Float 12 [_Radius]
                BindCB "Globals" 0
                SetTexture 0 [_MainTex] Cube 0
                {{MSL:../../Code/cube-blur-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
