// The pass of HueFocus, in the order the effect names them.
Shader "Hidden/Colour Effects/HueFocus" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/hue-focus.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/hue-focus.glsl}}
            }
        }
    }
}
Fallback Off
}
