// The ghost flares of the legacy bloom.
Shader "Hidden/Camera Effects/LegacyBloomFlare" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/camera-ghosts.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/camera-ghosts.glsl}}
            }
        }
    }
}
Fallback Off
}
