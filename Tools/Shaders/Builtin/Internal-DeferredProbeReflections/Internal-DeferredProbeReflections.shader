// Deferred reflections: pass 0 blends one reflection probe into the
// reflections buffer, pass 1 adds that buffer into the light buffer.
Shader "Hidden/Internal-DeferredProbeReflections" {
Properties {
    _SrcBlend ("Source blend", Float) = 1
    _DstBlend ("Destination blend", Float) = 0
}
SubShader {
    Pass {
        Name "PROBE"
        ZWrite Off
        Blend [_SrcBlend] [_DstBlend]
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                ConstBuffer "Globals" 144
                Matrix 0 [glstate_matrix_mvp]
                Matrix 64 [glstate_matrix_modelview0]
                Float 128 [_LightAsQuad]
                BindCB "Globals" 0
                {{MSL:../../Code/volume-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 160
                Vector 0 [_ZBufferParams]
                Matrix 16 [kavel_MatrixInvV]
                Vector 80 [_WorldSpaceCameraPos]
                Vector 96 [kavel_SpecCube0_HDR]
                Vector 112 [kavel_SpecCube0_BoxMin]
                Vector 128 [kavel_SpecCube0_BoxMax]
                Vector 144 [kavel_SpecCube1_ProbePosition]
                BindCB "Globals" 0
                SetTexture 0 [_CameraDepthTexture] 2D 0
                SetTexture 1 [_CameraGBufferTexture1] 2D 1
                SetTexture 2 [_CameraGBufferTexture2] 2D 2
                SetTexture 3 [kavel_SpecCube0] Cube 3
                {{MSL:../../Code/view-ray.metal+../../Code/deferred-reflection-fragment.metal}}
            }
        }
    }
    Pass {
        Name "COMBINE"
        ZWrite Off
        ZTest Always
        Cull Off
        Blend [_SrcBlend] [_DstBlend]
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection-combine.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection-combine.glsl}}
            }
            SubProgram "metal " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                ConstBuffer "Globals" 144
                Matrix 0 [glstate_matrix_mvp]
                Matrix 64 [glstate_matrix_modelview0]
                Float 128 [_LightAsQuad]
                BindCB "Globals" 0
                {{MSL:../../Code/volume-vertex.metal}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection-combine.glsl}}
            }
            SubProgram "gles " {
                {{GLSL:../../Code/view-ray.glsl+../../Code/deferred-reflection-combine.glsl}}
            }
            SubProgram "metal " {
                ConstBuffer "Globals" 16
                Float 0 [_DstBlend]
                BindCB "Globals" 0
                SetTexture 0 [_CameraReflectionsTexture] 2D 0
                {{MSL:../../Code/view-ray.metal+../../Code/deferred-reflection-combine-fragment.metal}}
            }
        }
    }
}
Fallback Off
}
