// Writes the seed corpus of ProceduralKitPackageFuzzer into the folder given
// on the command line: packages (byte 0 is 0) and linked data (byte 0 is 1).

#include "Fuzz/CorpusFiles.h"
#include "Platform/ProceduralKit/PackageWriter.h"
#include "Platform/ProceduralKit/ProceduralKit.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Builds one package in memory, then stores it twice: as it is, and as the linker's output for it.
// Each seed gets a leading kind byte, whose lowest bit tells the fuzzer which path to take. The
// package must be complete before Linked runs, because the input id set there refers to an entry
// main adds.
bool WriteProceduralKitPackageSeed(const std::string& folder, const char* name, uint8_t kind, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed{kind};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return WriteCorpusFile(folder, name, seed);
}

// Links the package and returns the linked bytes, or an empty vector when linking fails.
std::vector<uint8_t> Linked(const std::vector<uint8_t>& package)
{
    KitLinkerContext* context = nullptr;
    KitLinkerHandle* handle = nullptr;
    KitLinkerContextInit(&context, kKitLinkerVersion, 27);
    KitLinkerHandleInit(&handle, context);
    substanceLinkerHandlePushAssemblyMemory(handle, package.data(), package.size());
    KitChannelTable table = {{{100, 0, 0, 1}, {100, 1, 0, 1}, {100, 2, 0, 1}, {101, 3, 1, 0}}, 1};
    uint32_t uid = 0;
    KitLinkerSetOutputFormat(handle, &uid, kKitFormatRGBA8, 0, 2, table);
    // Id 6 is the $outputsize input added in main; 2, 2 is set here, where main passes 3, 3.
    const int32_t size[4] = {2, 2, 0, 0};
    KitLinkerSetConstant(handle, 6, size);
    const void* data = nullptr;
    size_t bytes = 0;
    std::vector<uint8_t> out;
    // The linked bytes are copied out before the handle they came from is released.
    if (substanceLinkerHandleLink(handle, &data, &bytes) == kKitOk)
        out.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    KitLinkerHandleRelease(handle);
    KitLinkerContextRelease(context);
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeProceduralKitPackageCorpus <folder>\n");
        return 2;
    }
    kit::PackageWriter w;
    w.AddGraph("stone");
    w.AddInput(1, 2, "colour", 1, 0.5f, 0);
    w.AddInput(2, 4, "cells", 4);
    w.AddInput(3, 3, "other", 0, 0, 1, 0.5f);
    w.AddInput(5, kKitImageInput, "image");
    w.AddInput(6, 8, "$outputsize", 3, 3);
    w.AddInput(7, 4, "$randomseed", 1);
    w.AddInput(8, 0, "$time", 0);
    w.AddOutput(100, kKitChecker, 1, 2, 3);
    w.AddOutput(101, kKitNoise);
    w.AddOutput(102, kKitImage, 5);
    // Input id 1 is used again in this second graph, while the output ids stay distinct across
    // both.
    w.AddGraph("plain");
    w.AddInput(1, 0, "v", 0.5f);
    w.AddOutput(200, kKitGradient, 1, 0, 1);
    const std::vector<uint8_t> package = w.Bytes();

    const std::string folder = argv[1];
    bool ok = WriteProceduralKitPackageSeed(folder, "package", 0, package);
    ok &= WriteProceduralKitPackageSeed(folder, "linked", 1, Linked(package));
    return ok ? 0 : 1;
}
