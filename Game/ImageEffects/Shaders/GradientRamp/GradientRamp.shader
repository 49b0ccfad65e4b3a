// The pass of GradientRamp, in the order the effect names them.
Shader "Hidden/Colour Effects/GradientRamp" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/gradient-ramp.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/gradient-ramp.glsl}}
            }
        }
    }
}
Fallback Off
}
