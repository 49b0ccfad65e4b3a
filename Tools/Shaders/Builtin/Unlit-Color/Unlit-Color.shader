// Draws in one colour.
Shader "Unlit/Color" {
Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:color-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:color-gles.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:color-gles3.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:color-gles.glsl}}
            }
        }
    }
}
Fallback Off
}
