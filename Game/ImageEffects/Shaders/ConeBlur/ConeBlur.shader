// The four-tap cone blur.
Shader "Hidden/Camera Effects/ConeBlur" {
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
                {{GLSL:../Code/camera-cone.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/camera-cone.glsl}}
            }
        }
    }
}
Fallback Off
}
