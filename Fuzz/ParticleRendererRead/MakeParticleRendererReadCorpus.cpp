// Writes the seed corpus of ParticleRendererRead into the folder given on the
// command line: renderers of each mode written by the engine's own writer,
// plain and byte-swapped, one of them drawing the fuzz runtime's mesh.

#include "Fuzz/ParticleRendererRead/ParticleRendererFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

#include <cstdio>
#include <string>

namespace
{
// Returns true when the whole buffer reached the file. The folder must already exist, as fopen
// creates the file but no directories.
bool WriteParticleRendererSeed(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition, so the file is closed even after a short write. It also
    // flushes buffered bytes, so a full disk may show up only here.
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
    // Must run before the Produce calls below, because it registers the classes they create. The
    // mesh it returns fills both slots of the mesh renderer.
    Mesh& mesh = StartParticleRendererFuzzRuntime();
    auto& billboards = *static_cast<ParticleSystemRenderer*>(Object::Produce(ParticleSystemRenderer::kClassID));
    billboards.ResetToDefaults();
    billboards.SetMaterialCount(1);
    billboards.SetRenderMode(kParticleStretchedBillboard);
    billboards.SetSortMode(kParticleSortFarthestFirst);
    billboards.SetPivot(Vector3f(0.5f, -1.0f, 0.25f));
    auto& meshes = *static_cast<ParticleSystemRenderer*>(Object::Produce(ParticleSystemRenderer::kClassID));
    meshes.ResetToDefaults();
    meshes.SetRenderMode(kParticleMeshParticles);
    meshes.SetMesh(0, PPtr<Mesh>(&mesh));
    meshes.SetMesh(1, PPtr<Mesh>(&mesh));
    struct Seed
    {
        const char* name;
        Object* object;
        uint32_t flags;
    };
    // Both renderers appear twice, and the two entries differ only in the byte order flag.
    const Seed seeds[] = {
        {"billboards-plain.bin", &billboards, 0},
        {"billboards-swapped.bin", &billboards, kTransferSwapEndianness},
        {"meshes-plain.bin", &meshes, 0},
        {"meshes-swapped.bin", &meshes, kTransferSwapEndianness},
    };
    for (const Seed& seed : seeds)
    {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        // The target reads with the same kParticleRendererFuzzFlags, so the fields line up only if
        // they are written with them too. The first failure ends the run and leaves the files
        // already written in place.
        if (!WriteParticleRendererSeed(path, WriteObject(*seed.object, seed.flags | kParticleRendererFuzzFlags)))
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
