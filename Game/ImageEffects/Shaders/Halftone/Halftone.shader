// The passes of Halftone: four inks, then one black ink.
Shader "Hidden/Colour Effects/Halftone" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/halftone-common.glsl+../Code/halftone.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/halftone-common.glsl+../Code/halftone.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/halftone-common.glsl+../Code/halftone-desaturate.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/halftone-common.glsl+../Code/halftone-desaturate.glsl}}
            }
        }
    }
}
Fallback Off
}
