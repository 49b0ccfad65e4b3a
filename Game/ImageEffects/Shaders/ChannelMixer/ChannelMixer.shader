// The pass of ChannelMixer, in the order the effect names them.
Shader "Hidden/Colour Effects/ChannelMixer" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/channel-mixer.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/channel-mixer.glsl}}
            }
        }
    }
}
Fallback Off
}
