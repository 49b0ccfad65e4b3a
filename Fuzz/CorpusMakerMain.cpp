// Runs the seed-corpus writer named by the file name the program was started
// through (a link named after each writer), or by the first argument.
#include "Fuzz/CorpusMakers.h"

#include <cstdio>
#include <cstring>

namespace
{
const CorpusMaker* FindCorpusMaker(const char* name)
{
    for (size_t i = 0; i < kCorpusMakerCount; ++i)
        if (std::strcmp(kCorpusMakers[i].name, name) == 0)
            return &kCorpusMakers[i];
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 0 ? argv[0] : "";
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    if (const CorpusMaker* maker = FindCorpusMaker(name))
        return maker->run(argc, argv);
    if (argc > 1)
        if (const CorpusMaker* maker = FindCorpusMaker(argv[1]))
            return maker->run(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: <writer> <folder>, through the link named after a writer, or %s <writer> <folder>; "
                         "the writers:\n", name);
    for (size_t i = 0; i < kCorpusMakerCount; ++i)
        std::fprintf(stderr, "  %s\n", kCorpusMakers[i].name);
    return 2;
}
