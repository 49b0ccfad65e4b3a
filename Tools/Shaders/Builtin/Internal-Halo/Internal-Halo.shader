// Light halos: the vertex colour times the falloff texture's alpha, added.
Shader "Hidden/Internal-Halo" {
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Cull Off
        Lighting Off
        ZWrite Off
        Blend One One
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/halo-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/halo-gles.glsl}}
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
                {{GLSL:../../Code/halo-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/halo-gles.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_HaloFalloff] 2D 0
                {{MSL:../../Code/halo-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
