// Writes the seed corpus of MeshReadFuzzer into the folder given on the
// command line: meshes written by the engine's own writer, raw and at each
// compression level, with strips, skin and blend shapes; and one mesh of the
// older layout that stored one array per channel.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshOldLayouts.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Makes small five-vertex meshes with the engine's own class and serializes them under different
// compression, skin, topology and byte-order settings. Each mesh is built, written to bytes and
// destroyed before its file is stored. A last seed comes from a separate struct with the older
// layout, filled by hand. The run stops with exit code 1 at the first file that fails.
Mesh& MakeSeedMesh(uint8_t compression, bool skinned, int32_t topology)
{
    auto& mesh = *static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.SetName("Seed");
    mesh.SetMeshCompression(compression);
    ChannelFormat formats[kVertexChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    uint32_t streams[kVertexStreamCount];
    mesh.GetStreamsLayout(streams);
    mesh.ResizeVertices(5, 0x8Fu, 0, formats, streams);
    SharedMeshData& data = mesh.GetWritableMeshData();
    float* bytes = reinterpret_cast<float*>(data.m_VertexData.GetDataPtr());
    // Fills the whole vertex block as floats, whichever channel they belong to, with a repeating
    // run from 0 to 1.5; float 9, for example, gets (9 % 7) * 0.25 = 0.5.
    for (uint32_t i = 0; i < data.m_VertexData.GetDataSize() / 4; ++i)
        bytes[i] = float(i % 7) * 0.25f;
    // The highest index is 4, within the five vertices. As a list these are the triangles 0 1 2
    // and 3 4 2; as a strip, six indices span four triangles.
    const uint16_t indices[] = {0, 1, 2, 3, 4, 2};
    data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices),
                              reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
    // Counts indices, not bytes: the buffer above holds 12 bytes for these 6.
    data.m_SubMeshes[0].indexCount = 6;
    data.m_SubMeshes[0].topology = topology;
    // One influence per vertex, with weights that add up to 1; without skinning the array is not
    // touched.
    if (skinned)
        data.m_Skin.resize_initialized(5, BoneInfluence{{0.5f, 0.25f, 0.25f, 0}, {0, 1, 2, 0}});
    BlendShapeVertex shape;
    shape.vertex = Vector3f(1, 0, 0);
    shape.index = 3;
    mesh.GetBlendShapeData().vertices.push_back(shape);
    // Comes after the vertices, indices and sub-mesh are in place, since the bounds are computed
    // from them.
    mesh.RecalculateBounds();
    return mesh;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 1;
    }
    // Registers the mesh class, which MakeSeedMesh needs before it can produce one.
    StartManagerClassesFuzzRuntime({{Mesh::kClassID, &Mesh::RegisterClass}});
    struct Seed
    {
        const char* name;
        uint8_t compression;
        bool skinned;
        int32_t topology;
        uint32_t flags;
    };
    const Seed seeds[] = {
        {"raw-triangles.bin", 0, false, 0, 0},
        {"raw-strip-skinned.bin", 0, true, 1, 0},
        {"raw-quads-swapped.bin", 0, false, 2, kTransferSwapEndianness},
        {"compressed-1-skinned.bin", 1, true, 0, 0},
        {"compressed-3-swapped.bin", 3, false, 1, kTransferSwapEndianness},
    };
    for (const Seed& seed : seeds)
    {
        Mesh& mesh = MakeSeedMesh(seed.compression, seed.skinned, seed.topology);
        const Bytes bytes = WriteObject(mesh, seed.flags);
        DestroySingleObject(&mesh);
        if (!WriteCorpusFile(argv[1], seed.name, bytes))
            return 1;
    }
    StoredOldMesh old;
    old.subMeshes = {{6, 0, 1}};
    // Bytes of 16-bit indices, low byte first: 0, 1, 2, 3, 1, 2. The highest is 3, which fits the
    // four vertices below.
    old.indices = {0, 0, 1, 0, 2, 0, 3, 0, 1, 0, 2, 0};
    old.vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    // Three coordinates for four vertices; the colours and the tangent below are fewer still, so
    // the seed has channel arrays of unequal length.
    old.uv = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    old.normals = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    old.colors = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)};
    old.tangents = {Vector4f(1, 0, 0, 1)};
    // The fuzzer builds its older type tree from this same struct, so a change to the struct
    // alters both the seed and the tree.
    if (!WriteCorpusFile(argv[1], "old-channel-arrays.bin",
                         WriteBytes(0, [&](BinaryStreamWriter& writer) { writer.Transfer(old, "Base"); })))
        return 1;
    return 0;
}
