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
                ConstBuffer "Globals" 64
                Matrix 0 [glstate_matrix_mvp]
                BindCB "Globals" 0
                {{MSL:../../Code/vcolor-vertex.metal}}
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
                {{MSL:../../Code/vcolor-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
