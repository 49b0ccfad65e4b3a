# Shader source folders as the shader-asset writer reads them.
kavel_add_fuzzer(ShaderSourceFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ShaderSource/ShaderSourceFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ShaderSource/corpus LIBS kavel_tools)
