// The pass of SCurveContrast, in the order the effect names them.
Shader "Hidden/Colour Effects/SCurveContrast" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/s-curve-contrast.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/s-curve-contrast.glsl}}
            }
        }
    }
}
Fallback Off
}
