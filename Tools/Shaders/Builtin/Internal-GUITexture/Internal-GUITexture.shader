// Immediate-mode GUI textures and GUI texture elements: the texture, with
// its scale and offset, times the vertex colour.
Shader "Hidden/Internal-GUITexture" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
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
                {{GLSL:../../Code/gui-texture-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/gui-texture-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 80
                Matrix 0 [glstate_matrix_mvp]
                Vector 64 [_MainTex_ST]
                BindCB "Globals" 0
                {{MSL:../../Code/gui-texture-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/gui-texture-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/gui-texture-gles.glsl}}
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
