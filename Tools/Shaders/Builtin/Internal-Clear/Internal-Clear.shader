// Clears with a full-screen quad; pass i writes colour (bit 0 of i),
// depth (bit 1) and stencil (bit 2). The colour is the immediate colour.
Shader "Hidden/InternalClear" {
SubShader {
    Pass {
        Name "CLEAR0"
        ColorMask 0
        ZWrite Off
        ZTest Always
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
    Pass {
        Name "CLEAR1"
        ColorMask RGBA
        ZWrite Off
        ZTest Always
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
    Pass {
        Name "CLEAR2"
        ColorMask 0
        ZWrite On
        ZTest Always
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
    Pass {
        Name "CLEAR3"
        ColorMask RGBA
        ZWrite On
        ZTest Always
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
    Pass {
        Name "CLEAR4"
        ColorMask 0
        ZWrite Off
        ZTest Always
        Cull Off
        Stencil { Ref 0 Comp Always Pass Replace }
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
    Pass {
        Name "CLEAR5"
        ColorMask RGBA
        ZWrite Off
        ZTest Always
        Cull Off
        Stencil { Ref 0 Comp Always Pass Replace }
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
    Pass {
        Name "CLEAR6"
        ColorMask 0
        ZWrite On
        ZTest Always
        Cull Off
        Stencil { Ref 0 Comp Always Pass Replace }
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
    Pass {
        Name "CLEAR7"
        ColorMask RGBA
        ZWrite On
        ZTest Always
        Cull Off
        Stencil { Ref 0 Comp Always Pass Replace }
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
