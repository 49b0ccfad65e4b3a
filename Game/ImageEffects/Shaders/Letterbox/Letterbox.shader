// The passes of Letterbox: bars above and below, then left and right.
Shader "Hidden/Colour Effects/Letterbox" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/letterbox-common.glsl+../Code/letterbox.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/letterbox-common.glsl+../Code/letterbox.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/letterbox-common.glsl+../Code/letterbox-pillars.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/letterbox-common.glsl+../Code/letterbox-pillars.glsl}}
            }
        }
    }
}
Fallback Off
}
