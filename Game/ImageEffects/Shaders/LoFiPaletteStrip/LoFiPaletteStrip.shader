// The palette's strip passes: 0 to 3 as 4 to 7, which the effect draws: gamma, linear, pixelated gamma, pixelated linear.
Shader "Hidden/Colour Effects/LoFiPaletteStrip" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip-linear.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip-linear.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/lookup-strip-linear.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-strip-common.glsl+../Code/lookup-strip-params.glsl+../Code/pixel-cells.glsl+../Code/lookup-pstrip-linear.glsl}}
            }
        }
    }
}
Fallback Off
}
