// Replays a fuzz target's seed corpus (files or folders given on the command
// line) through the target once, so ordinary builds check the corpus.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Takes the fuzzing engine's place: runs the target's set-up, then hands it each file's bytes in
// turn within one process, so state the target keeps carries over between inputs. Failures counted
// here are files that cannot be opened; a crash in the target ends the whole run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
int RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}
}

int main(int argc, char** argv)
{
    // Gets the addresses, so it may change the arguments; the loop below has to read them
    // afterwards.
    LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    int inputs = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p))
                if (entry.is_regular_file())
                {
                    failures += RunFile(entry.path());
                    ++inputs;
                }
        }
        else
        {
            failures += RunFile(p);
            ++inputs;
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    // A run that found no inputs fails too, so an empty folder does not pass.
    return failures == 0 && inputs > 0 ? 0 : 1;
}
