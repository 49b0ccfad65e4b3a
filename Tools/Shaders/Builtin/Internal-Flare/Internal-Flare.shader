// Lens flares: the flare texture times the vertex colour, added.
Shader "Hidden/Internal-Flare" {
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Cull Off
        Lighting Off
        ZWrite Off
        ZTest Always
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/flare-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/flare-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                ConstBuffer "Globals" 64
                Matrix 0 [glstate_matrix_mvp]
                BindCB "Globals" 0
                {{MSL:../../Code/vcolor-texcoord-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/flare-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/flare-gles.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_FlareTexture] 2D 0
                {{MSL:../../Code/flare-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
