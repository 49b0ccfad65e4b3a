// Copies one mip level of a cubemap.
Shader "Hidden/CubeCopy" {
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
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-copy-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/cube-face-gles.glsl+../../Code/cube-copy-gles.glsl}}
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
                {{GLSL:../../Code/cube-face-gles3.glsl+../../Code/cube-copy-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/cube-face-gles.glsl+../../Code/cube-copy-gles.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 4
                Float 0 [_Level]
                BindCB "Globals" 0
                SetTexture 0 [_MainTex] Cube 0
                {{MSL:../../Code/cube-copy-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
