// The pass of ChannelSwapper, in the order the effect names them.
Shader "Hidden/Colour Effects/ChannelSwapper" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/channel-swapper.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/channel-swapper.glsl}}
            }
        }
    }
}
Fallback Off
}
