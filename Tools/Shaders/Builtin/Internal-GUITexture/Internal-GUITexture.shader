// Immediate-mode GUI textures.
Shader "Hidden/Internal-GUITexture" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "ForceSupported" = "True" }
    Lighting Off
    Blend SrcAlpha OneMinusSrcAlpha
    Cull Off
    ZWrite Off
    ZTest Always
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/textured-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/textured-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 80
                Matrix 0 [glstate_matrix_mvp]
                Vector 64 [_Color]
                BindCB "Globals" 0
                {{MSL:../../Code/textured-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/textured-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/textured-gles.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_MainTex] 2D 0
                {{MSL:../../Code/textured-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
