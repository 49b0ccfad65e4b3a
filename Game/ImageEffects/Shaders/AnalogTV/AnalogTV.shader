// The passes of AnalogTV by black and white + 2 vertical lines.
Shader "Hidden/Colour Effects/AnalogTV" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv-mono.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv-mono.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv-vertical.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv-vertical.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv-mono-vertical.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/analog-tv-common.glsl+../Code/analog-tv-mono-vertical.glsl}}
            }
        }
    }
}
Fallback Off
}
