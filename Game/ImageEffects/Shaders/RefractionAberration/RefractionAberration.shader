// The passes of the colour family's chromatic aberration: alpha 1, then the source's alpha.
Shader "Hidden/Colour Effects/RefractionAberration" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/refraction-aberration.glsl+../Code/refraction-aberration-main.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/refraction-aberration.glsl+../Code/refraction-aberration-main.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/refraction-aberration.glsl+../Code/refraction-aberration-alpha.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/refraction-aberration.glsl+../Code/refraction-aberration-alpha.glsl}}
            }
        }
    }
}
Fallback Off
}
