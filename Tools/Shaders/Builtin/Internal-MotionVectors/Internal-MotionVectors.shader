// Per-pixel screen-space motion: pass 0 draws moving objects, pass 1
// reprojects the camera target's depth, pass 2 the same for a texture with
// a depth of its own. One GLSL ES 1.0 code serves GLES 2 and 3.
Shader "Hidden/Internal-MotionVectors" {
SubShader {
    Pass {
        Tags { "LightMode" = "MotionVectors" }
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-object.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/motion-object.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                ConstBuffer "Globals" 336
                Matrix 0 [glstate_matrix_mvp]
                Matrix 64 [kavel_ObjectToWorld]
                Matrix 128 [_NonJitteredVP]
                Matrix 192 [_PreviousVP]
                Matrix 256 [_PreviousM]
                Float 320 [_MotionVectorDepthBias]
                Float 324 [_HasLastPositionData]
                BindCB "Globals" 0
                {{MSL:../../Code/motion-object-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-object.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/motion-object.glsl}}
            }
            SubProgram "metal " {
                {{MSL:../../Code/motion-object-fragment.metal}}
            }
        }
    }
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                ConstBuffer "Globals" 192
                Matrix 0 [glstate_matrix_mvp]
                Matrix 64 [_NonJitteredVP]
                Matrix 128 [_PreviousVP]
                BindCB "Globals" 0
                {{MSL:../../Code/motion-camera-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_CameraDepthTexture] 2D 0
                {{MSL:../../Code/motion-camera-fragment.metal}}
            }
        }
    }
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                ConstBuffer "Globals" 192
                Matrix 0 [glstate_matrix_mvp]
                Matrix 64 [_NonJitteredVP]
                Matrix 128 [_PreviousVP]
                BindCB "Globals" 0
                {{MSL:../../Code/motion-camera-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/motion-camera.glsl}}
            }
            SubProgram "metal " {
                SetTexture 0 [_CameraDepthTexture] 2D 0
                {{MSL:../../Code/motion-camera-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
