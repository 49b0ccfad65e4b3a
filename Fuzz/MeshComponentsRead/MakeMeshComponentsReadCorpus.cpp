// Writes the seed corpus of MeshComponentsReadFuzzer into the folder given
// on the command line: filters, mesh renderers and trail renderers written by
// the engine's own writer, plain and byte-swapped, each behind its class byte.

#include "Fuzz/MeshComponentsRead/MeshComponentsFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

#include <cstdio>
#include <string>

namespace
{
// Sets up one filter, one mesh renderer and one trail renderer, then writes each of them twice, in
// plain and swapped byte order. A seed is one class byte followed by the object's bytes, the form
// in which the fuzzer takes its input apart. The first file that cannot be written ends the run
// with exit code 1, and the files before it stay in the folder.
bool WriteMeshComponentsReadSeed(const std::string& path, uint8_t classByte, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written =
        std::fputc(classByte, file) != EOF && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a failed write; its result counts
    // too, because buffered bytes may fail only when they are flushed.
    return std::fclose(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 1;
    }
    // Must run before the Produce calls below, as it registers their classes; it also supplies the
    // mesh that the filter and renderer refer to.
    Mesh& mesh = StartMeshComponentsFuzzRuntime();
    auto& filter = *static_cast<MeshFilter*>(Object::Produce(MeshFilter::kClassID));
    filter.ResetToDefaults();
    filter.SetSharedMesh(PPtr<Mesh>(&mesh));
    auto& renderer = *static_cast<MeshRenderer*>(Object::Produce(MeshRenderer::kClassID));
    renderer.ResetToDefaults();
    renderer.SetMaterialCount(2);
    // The two entries are crossed, 0 to 1 and 1 to 0, so the stored remap differs from the
    // identity.
    renderer.SetSubMeshIndex(0, 1);
    renderer.SetSubMeshIndex(1, 0);
    renderer.SetAdditionalVertexStreams(PPtr<Mesh>(&mesh));
    auto& trail = *static_cast<TrailRenderer*>(Object::Produce(TrailRenderer::kClassID));
    trail.ResetToDefaults();
    trail.SetMaterialCount(1);
    trail.SetTime(0.5f);
    trail.SetStartWidth(2.0f);
    trail.SetColor(3, ColorRGBA32(10, 20, 30, 40));
    trail.SetAutodestruct(true);
    struct Seed
    {
        const char* name;
        Object* object;
        uint8_t classByte;
        uint32_t flags;
    };
    // The class bytes must agree with the fuzzer's choice by the first byte modulo 3.
    const Seed seeds[] = {
        {"filter-plain.bin", &filter, 0, 0},
        {"filter-swapped.bin", &filter, 0, kTransferSwapEndianness},
        {"renderer-batched-plain.bin", &renderer, 1, 0},
        {"renderer-batched-swapped.bin", &renderer, 1, kTransferSwapEndianness},
        {"trail-plain.bin", &trail, 2, 0},
        {"trail-swapped.bin", &trail, 2, kTransferSwapEndianness},
    };
    for (const Seed& seed : seeds)
    {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        // The shared flags must match those the fuzzer reads with; otherwise the seed would hold a
        // game object reference that the reader skips.
        if (!WriteMeshComponentsReadSeed(path, seed.classByte, WriteObject(*seed.object, seed.flags | kMeshComponentsFuzzFlags)))
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
