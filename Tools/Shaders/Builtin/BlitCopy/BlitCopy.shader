// Copies a texture.
Shader "Hidden/BlitCopy" {
Properties {
    _MainTex ("Texture", Any) = "white" {}
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/blit-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/blit-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 64
                Matrix 0 [glstate_matrix_mvp]
                BindCB "Globals" 0
                {{MSL:../../Code/blit-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/blit-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/blit-gles.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_MainTex] 2D 0
                {{MSL:../../Code/blit-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
