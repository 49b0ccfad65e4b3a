// The pass of ChannelClamper, in the order the effect names them.
Shader "Hidden/Colour Effects/ChannelClamper" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/channel-clamper.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/channel-clamper.glsl}}
            }
        }
    }
}
Fallback Off
}
