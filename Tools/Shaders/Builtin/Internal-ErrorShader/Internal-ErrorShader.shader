// Stands in for every shader that cannot be used: plain magenta.
Shader "Hidden/InternalErrorShader" {
SubShader {
    Pass {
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
