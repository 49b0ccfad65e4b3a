// The passes of Blend, one per blend mode in the order of BlendOp.
Shader "Hidden/Colour Effects/Blend" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-0.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-0.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-1.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-1.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-2.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-2.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-3.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-3.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-4.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-4.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-5.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-5.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-6.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-6.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-7.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-7.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-8.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-8.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-9.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-9.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-10.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-10.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-11.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-11.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-12.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-12.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-13.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-13.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-14.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-14.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-15.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-15.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-16.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-16.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-17.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-17.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-18.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-18.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-19.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-19.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-20.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/blend-mode-20.glsl+../Code/blend-common.glsl+../Code/blend.glsl}}
            }
        }
    }
}
Fallback Off
}
