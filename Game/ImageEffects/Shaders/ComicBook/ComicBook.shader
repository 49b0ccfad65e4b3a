// The passes of ComicBook: strips, then strips with outlines.
Shader "Hidden/Colour Effects/ComicBook" {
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
                {{GLSL:../Code/effect-head.glsl+../Code/comic-book-common.glsl+../Code/comic-book.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/comic-book-common.glsl+../Code/comic-book.glsl}}
            }
        }
    }
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/comic-book-common.glsl+../Code/comic-book-outline.glsl}}
            }
        }
        Program "fp" {
            SubProgram "gles3 " {
                {{GLSL:../Code/effect-head.glsl+../Code/comic-book-common.glsl+../Code/comic-book-outline.glsl}}
            }
        }
    }
}
Fallback Off
}
