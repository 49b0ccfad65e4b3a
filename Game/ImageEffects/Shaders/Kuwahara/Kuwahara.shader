// The passes of Kuwahara by radius, 1 to 6.
Shader "Hidden/Colour Effects/Kuwahara" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-1.glsl+../Code/kuwahara.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-1.glsl+../Code/kuwahara.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-2.glsl+../Code/kuwahara.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-2.glsl+../Code/kuwahara.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-3.glsl+../Code/kuwahara.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-3.glsl+../Code/kuwahara.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-4.glsl+../Code/kuwahara.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-4.glsl+../Code/kuwahara.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-5.glsl+../Code/kuwahara.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-5.glsl+../Code/kuwahara.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-6.glsl+../Code/kuwahara.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/kuwahara-radius-6.glsl+../Code/kuwahara.glsl}}
            }
        }
    }
}
Fallback Off
}
