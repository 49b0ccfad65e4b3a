// The passes of HueSaturationValue, in the order the effect names them.
Shader "Hidden/Colour Effects/HueSaturationValue" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/hue-saturation-value-common.glsl+../Code/hue-saturation-value.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/hue-saturation-value-common.glsl+../Code/hue-saturation-value.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/hue-saturation-value-common.glsl+../Code/hue-saturation-value-bands.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/hue-saturation-value-common.glsl+../Code/hue-saturation-value-bands.glsl}}
            }
        }
    }
}
Fallback Off
}
