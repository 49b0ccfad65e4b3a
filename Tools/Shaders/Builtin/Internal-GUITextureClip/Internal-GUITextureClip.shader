// Immediate-mode GUI backgrounds and images, cut off outside the visible rectangle.
Shader "Hidden/Internal-GUITextureClip" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _GUIClipTexture ("Clip Texture", 2D) = "white" {}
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
                {{GLSL:../../Code/gui-clip-vertex-gles3.glsl+../../Code/gui-clip-fragment-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/gui-clip-vertex-gles.glsl+../../Code/gui-clip-fragment-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 208
                Matrix 0 [glstate_matrix_mvp]
                Matrix 64 [glstate_matrix_modelview0]
                Matrix 128 [kavel_GUIClipTextureMatrix]
                Vector 192 [_Color]
                BindCB "Globals" 0
                {{MSL:../../Code/gui-clip-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/gui-clip-vertex-gles3.glsl+../../Code/gui-clip-fragment-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/gui-clip-vertex-gles.glsl+../../Code/gui-clip-fragment-gles.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_GUIClipTexture] 2D 1
                {{MSL:../../Code/gui-clip-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
