// The ghost flares of the bloom.
Shader "Hidden/Camera Effects/BloomFlare" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    ZTest Always
    Cull Off
    ZWrite Off
    Pass {
        Blend One One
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
