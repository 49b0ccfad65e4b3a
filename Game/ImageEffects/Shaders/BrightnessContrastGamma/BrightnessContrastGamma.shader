// The pass of BrightnessContrastGamma, in the order the effect names them.
Shader "Hidden/Colour Effects/BrightnessContrastGamma" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/brightness-contrast-gamma.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/brightness-contrast-gamma.glsl}}
            }
        }
    }
}
Fallback Off
}
