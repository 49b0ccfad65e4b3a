// The passes of CrossStitch by Invert + 2 Pixelated.
Shader "Hidden/Colour Effects/CrossStitch" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch-invert.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch-invert.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch-pixelated.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch-pixelated.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch-pixelated-invert.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/cross-stitch-common.glsl+../Code/cross-stitch-pixelated-invert.glsl}}
            }
        }
    }
}
Fallback Off
}
