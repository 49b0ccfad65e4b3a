// Draws with the vertex colour.
Shader "Hidden/Internal-Colored" {
SubShader {
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/vcolor-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/vcolor-gles.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "color" Color
                Matrix 0 [glstate_matrix_mvp]
                {{MSL:../../Code/vcolor.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/vcolor-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/vcolor-gles.glsl}}
            }
            SubProgram "metal " {
                {{MSL:../../Code/vcolor.metal}}
            }
        }
    }
}
Fallback Off
}
