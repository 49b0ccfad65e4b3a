// Canvas elements: texture times vertex colour times _Color.
Shader "UI/Default" {
Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" "PreviewType" = "Plane" "CanUseSpriteAtlas" = "True" }
    Cull Off
    Lighting Off
    ZWrite Off
    Blend SrcAlpha OneMinusSrcAlpha
    ZTest LEqual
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
