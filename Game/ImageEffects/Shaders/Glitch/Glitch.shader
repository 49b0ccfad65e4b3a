// The passes of Glitch: interferences, then tearing plain, flipped, bleeding, flipped and bleeding.
Shader "Hidden/Colour Effects/Glitch" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-interference.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-interference.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear-flip.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear-flip.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear-bleed.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear-bleed.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear-flip-bleed.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/glitch-common.glsl+../Code/glitch-tearing-common.glsl+../Code/glitch-tear-flip-bleed.glsl}}
            }
        }
    }
}
Fallback Off
}
