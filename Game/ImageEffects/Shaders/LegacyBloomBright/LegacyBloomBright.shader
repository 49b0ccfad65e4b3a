// The threshold of the legacy bloom.
Shader "Hidden/Camera Effects/LegacyBloomBright" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/camera-bright-alpha.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-bright-alpha.glsl}}
            }
        }
    }
}
Fallback Off
}
