// Writes stencil only: the light and probe volumes' marking pass.
Shader "Hidden/Internal-StencilWrite" {
SubShader {
    Pass {
        ColorMask 0
        ZWrite Off
        Cull Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/solid-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/solid-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                ConstBuffer "Globals" 64
                Matrix 0 [glstate_matrix_mvp]
                BindCB "Globals" 0
                {{MSL:../../Code/solid-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/solid-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/solid-gles.glsl}}
            }
            SubProgram "metal " {
                {{MSL:../../Code/solid-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
