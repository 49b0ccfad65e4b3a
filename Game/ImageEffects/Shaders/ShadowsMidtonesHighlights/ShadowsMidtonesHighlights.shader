// The passes of ShadowsMidtonesHighlights, in the order the effect names them.
Shader "Hidden/Colour Effects/ShadowsMidtonesHighlights" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/shadows-midtones-highlights-common.glsl+../Code/shadows-midtones-highlights.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/shadows-midtones-highlights-common.glsl+../Code/shadows-midtones-highlights.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/shadows-midtones-highlights-common.glsl+../Code/shadows-midtones-highlights-linear.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/shadows-midtones-highlights-common.glsl+../Code/shadows-midtones-highlights-linear.glsl}}
            }
        }
    }
}
Fallback Off
}
