// The seed-corpus writers of the one writer program, by name (the table is
// made by Fuzz/CMakeLists.txt).
#pragma once

#include <cstddef>

struct CorpusMaker
{
    const char* name;
    int (*run)(int argc, char** argv);
};

extern const CorpusMaker kCorpusMakers[];
extern const size_t kCorpusMakerCount;
