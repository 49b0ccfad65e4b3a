// Canvas elements whose texture keeps its alpha in _AlphaTex; otherwise, the
// stencil and colour-mask properties and the alpha-clip variant included, as UI/Default.
Shader "UI/DefaultETC1" {
Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _UIStencilRef ("Stencil Reference", Float) = 0
    _UIStencilOp ("Stencil Operation", Float) = 0
    _UIStencilFunc ("Stencil Comparison", Float) = 8
    _UIStencilRead ("Stencil Read Mask", Float) = 255
    _UIStencilWrite ("Stencil Write Mask", Float) = 255
    _UIColorWrite ("Color Mask", Float) = 15
    _UIAlphaClipOn ("Alpha Clip", Float) = 0
    _AlphaTex ("Alpha", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" "PreviewType" = "Plane" "CanUseSpriteAtlas" = "True" }
    Cull Off
    Lighting Off
    ZWrite Off
    Blend SrcAlpha OneMinusSrcAlpha
    ColorMask [_UIColorWrite]
    Stencil {
        Ref [_UIStencilRef]
        ReadMask [_UIStencilRead]
        WriteMask [_UIStencilWrite]
        Comp [_UIStencilFunc]
        Pass [_UIStencilOp]
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/ui-alpha-gles3.glsl+../../Code/ui-end-gles3.glsl}}
            }
            SubProgram "gles3 " {
                Keywords { "KAVEL_UI_CLIP_ALPHA" }
                {{GLSL:../../Code/ui-alpha-gles3.glsl+../../Code/ui-clip-end-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/ui-alpha-gles.glsl+../../Code/ui-end-gles.glsl}}
            }
            SubProgram "gles " {
                Keywords { "KAVEL_UI_CLIP_ALPHA" }
                {{GLSL:../../Code/ui-alpha-gles.glsl+../../Code/ui-clip-end-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 80
                Matrix 0 [glstate_matrix_mvp]
                Vector 64 [_Color]
                BindCB "Globals" 0
                {{MSL:../../Code/ui-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/ui-alpha-gles3.glsl+../../Code/ui-end-gles3.glsl}}
            }
            SubProgram "gles3 " {
                Keywords { "KAVEL_UI_CLIP_ALPHA" }
                {{GLSL:../../Code/ui-alpha-gles3.glsl+../../Code/ui-clip-end-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/ui-alpha-gles.glsl+../../Code/ui-end-gles.glsl}}
            }
            SubProgram "gles " {
                Keywords { "KAVEL_UI_CLIP_ALPHA" }
                {{GLSL:../../Code/ui-alpha-gles.glsl+../../Code/ui-clip-end-gles.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 64
                Vector 0 [_TextureSampleAdd]
                Vector 16 [_ClipRect]
                Vector 32 [_MainTex_TexelSize]
                Float 48 [_UseClipRect]
                BindCB "Globals" 0
                SetTexture 0 [_MainTex] 2D 0
                SetTexture 1 [_AlphaTex] 2D 1
                {{MSL:../../Code/ui-alpha-fragment.metal}}
            }
        }
        ZTest [kavel_GUIZTestMode]
    }
}
Fallback Off
}
