// The entry points libFuzzer (or the replay driver) calls: the program runs
// the target named by the file name it was started through, so crash
// reproductions and libFuzzer's own restarts keep the target.
#include "Fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
int (*g_SelectedTarget)(const uint8_t* data, size_t size) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* path = *argc > 0 ? (*argv)[0] : "";
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    for (size_t i = 0; i < kFuzzTargetCount; ++i)
    {
        if (std::strcmp(kFuzzTargets[i].name, name) == 0)
        {
            g_SelectedTarget = kFuzzTargets[i].run;
            return 0;
        }
    }
    std::fprintf(stderr, "\"%s\" is not a fuzz target; start the program through the link named after one of:\n", name);
    for (size_t i = 0; i < kFuzzTargetCount; ++i)
        std::fprintf(stderr, "  %s\n", kFuzzTargets[i].name);
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return g_SelectedTarget(data, size);
}
