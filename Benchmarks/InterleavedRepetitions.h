#pragma once

// For programs whose rows are ratios of two benchmarks measured one after the
// other on a machine whose speed drifts between them: unless the command line
// sets --benchmark_enable_random_interleaving itself, the repetitions of all
// benchmarks take turns in random order, so that each row and its reference
// sample the same conditions.
#include <algorithm>
#include <cstring>
#include <vector>

// The arguments to hand to benchmark::Initialize, ending with a null entry;
// the count to pass is size() - 1.
inline std::vector<char*> WithInterleavedRepetitions(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    if (std::none_of(argv + 1, argv + argc, [](const char* argument)
                     { return std::strncmp(argument, "--benchmark_enable_random_interleaving", 38) == 0; }))
        arguments.insert(arguments.begin() + 1, interleave);
    arguments.push_back(nullptr);
    return arguments;
}
