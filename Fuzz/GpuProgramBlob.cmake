kavel_add_fuzzer(GpuProgramBlobFuzzer ${CMAKE_CURRENT_SOURCE_DIR}/GpuProgramBlob/GpuProgramBlobFuzzer.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/GpuProgramBlob/corpus LIBS kavel_foundation)
