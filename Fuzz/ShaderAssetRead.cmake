# Shader assets and the shader name map read from arbitrary bytes through the
# three stream readers, then every sub-program of the read blob handed out.
# The seeds are written by MakeShaderAssetReadCorpus (normal build) with the
# tools' field writer.
kavel_add_fuzzer(ShaderAssetReadFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/ShaderAssetRead/ShaderAssetReadFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/ShaderAssetRead/corpus LIBS kavel_graphics)
kavel_add_corpus_maker(MakeShaderAssetReadCorpus
                       ${CMAKE_CURRENT_SOURCE_DIR}/ShaderAssetRead/MakeShaderAssetReadCorpus.cpp)
