// The passes of PixelMatrix: without gaps, with dark gaps.
Shader "Hidden/Colour Effects/PixelMatrix" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/pixel-matrix-common.glsl+../Code/pixel-matrix.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/pixel-matrix-common.glsl+../Code/pixel-matrix.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/pixel-matrix-common.glsl+../Code/pixel-matrix-gaps.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/pixel-matrix-common.glsl+../Code/pixel-matrix-gaps.glsl}}
            }
        }
    }
}
Fallback Off
}
