// The passes of Wiggle by mode: simple, complex.
Shader "Hidden/Colour Effects/Wiggle" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/wiggle-common.glsl+../Code/wiggle.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/wiggle-common.glsl+../Code/wiggle.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/wiggle-common.glsl+../Code/wiggle-complex.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/wiggle-common.glsl+../Code/wiggle-complex.glsl}}
            }
        }
    }
}
Fallback Off
}
