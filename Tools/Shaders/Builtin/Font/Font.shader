// Text: the glyph atlas's alpha times vertex colour times _Color.
Shader "Kavel/Font" {
Properties {
    _MainTex ("Font Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1, 1, 1, 1)
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" "PreviewType" = "Plane" }
    Lighting Off
    Cull Off
    ZWrite Off
    ZTest LEqual
    Blend SrcAlpha OneMinusSrcAlpha
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/font-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/font-gles.glsl}}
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
                {{GLSL:../../Code/font-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/font-gles.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_MainTex] 2D 0
                {{MSL:../../Code/font-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
