// Per-pixel screen-space motion: pass 0 draws moving objects, pass 1
// reprojects the camera target's depth, pass 2 the same for a texture with
// a depth of its own.
Shader "Hidden/Internal-MotionVectors" {
SubShader {
    Pass {
        Tags { "LightMode" = "MotionVectors" }
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-object-gles3.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-object-gles3.glsl}}
            }
        }
    }
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera-gles3.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera-gles3.glsl}}
            }
        }
    }
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera-gles3.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera-gles3.glsl}}
            }
        }
    }
}
Fallback Off
}
