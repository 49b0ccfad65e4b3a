/*
 * Builds the shader text and six small GLSL programs as strings, then passes them to
 * LoadGLESShaderFiles under the caller's folder name. The colour identifies the pass that drew a
 * pixel, so a test can check which skybox face landed where by reading back pixels.
 */
#pragma once

// A test skybox of six passes, one solid colour each, in pass order: red,
// green, blue, yellow, cyan, magenta. Test code only; the caller destroys it.

#include "Runtime/Camera/Tests/GLESShaderFiles.h"

#include <string>
#include <utility>
#include <vector>

inline Shader* LoadSixPassSkyShader(const std::string& folderName)
{
    static const char* const colours[6] = {"1.0, 0.0, 0.0, 1.0", "0.0, 1.0, 0.0, 1.0", "0.0, 0.0, 1.0, 1.0",
                                           "1.0, 1.0, 0.0, 1.0", "0.0, 1.0, 1.0, 1.0", "1.0, 0.0, 1.0, 1.0"};
    // Names and colours are paired by index: i = 2 writes p2.glsl with blue and adds the third
    // Pass.
    static const char* const names[6] = {"p0.glsl", "p1.glsl", "p2.glsl", "p3.glsl", "p4.glsl", "p5.glsl"};
    std::vector<std::pair<const char*, std::string>> files;
    std::string passes;
    for (int32_t i = 0; i < 6; ++i)
    {
        passes += std::string(" Pass { ZWrite Off Cull Off ") + GLESProgramsFromFile(names[i]) + " }";
        files.push_back({names[i], std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                                               "in highp vec4 in_POSITION0;\n"
                                               "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                                               "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                                               "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                               "void main() { SV_Target0 = vec4(") +
                                       colours[i] + "); }\n#endif\n"});
    }
    // The shader text goes in last because it needs the finished pass list, yet is placed at the
    // front, ahead of the programs it refers to.
    files.insert(files.begin(), {"Test.shader", "Shader \"Test/SixSidedSky\" { SubShader {" + passes + " } }"});
    return LoadGLESShaderFiles(folderName, files);
}
