// The palette's 3D-table passes: gamma, linear, pixelated gamma, pixelated linear.
Shader "Hidden/Colour Effects/LoFiPaletteVolume" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/lookup-volume-linear.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/pixel-cells.glsl+../Code/lookup-pvolume.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/pixel-cells.glsl+../Code/lookup-pvolume.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/pixel-cells.glsl+../Code/lookup-pvolume-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/lookup-volume-common.glsl+../Code/pixel-cells.glsl+../Code/lookup-pvolume-linear.glsl}}
            }
        }
    }
}
Fallback Off
}
