// The pass of BleachBypass, in the order the effect names them.
Shader "Hidden/Colour Effects/BleachBypass" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/bleach-bypass.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/bleach-bypass.glsl}}
            }
        }
    }
}
Fallback Off
}
