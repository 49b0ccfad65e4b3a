// The pass of ContrastGain, in the order the effect names them.
Shader "Hidden/Colour Effects/ContrastGain" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/contrast-gain.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/contrast-gain.glsl}}
            }
        }
    }
}
Fallback Off
}
