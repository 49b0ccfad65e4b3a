/*
 * Checks the kit's blob readers, its allocator hook and its material buffers on blobs that the
 * matching writers build in memory. The same sample blobs serve the round trip and the damage
 * tests, so their counts and indices are repeated as expected values further down. The damage
 * tests patch bytes at fixed offsets and depend on the layout: a 12 byte prefix, then an 8 byte
 * block header with the length in bytes 16 to 19, then the block's content from byte 20. Tests
 * that count allocations install their allocator before the first read and release each object
 * before they check that nothing is outstanding.
 */
#include "Platform/LightingKit/DataWriter.h"
#include "Platform/LightingKit/LightingKitData.h"
#include "Platform/LightingKit/Tests/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Enlighten;
using kittest::CountingAllocator;
using kittest::MessageCatcher;
using kittest::ScopedKitAllocator;
using kittest::TestGuid;

namespace
{
// Three points in two clusters: point 0 lies in cluster 0, points 1 and 2 in cluster 1. Each
// coordinate differs, so a reader that mixes up points or axes gives a wrong number.
std::vector<uint8_t> SampleWorkspaceBlob()
{
    std::vector<WriterSamplePoint> points = {{{1, 2, 3}, {0, 1, 0}, 0}, {{4, 5, 6}, {1, 0, 0}, 1}, {{7, 8, 9}, {0, 0, 1}, 1}};
    return WriteInputWorkspaceBlob(TestGuid(3), points, 2);
}

// The two clusters hold two and three texels. The unequal sizes make the second cluster's first
// texel index matter, and texel 4 is left out so that the indices aren't simply consecutive.
std::vector<uint8_t> SampleClusterBlob()
{
    return WriteClusterAlbedoBlob({{TestGuid(10), {0, 1}}, {TestGuid(11), {2, 3, 5}}});
}

// The 3 × 2 texture needs six texel entries, one point index each, and -1 marks a texel without a
// point. The second size, 2 × 3, swaps the sides so that mixing up the two textures, or width and
// height, shows.
std::vector<uint8_t> SampleCoreBlob()
{
    return WriteRadSystemCoreBlob(TestGuid(3), 3, 2, 2, 3, {0, 1, 2, -1, 2, 0});
}

std::vector<uint8_t> SampleProbeBlob()
{
    return WriteRadProbeSetCoreBlob(TestGuid(9), 5);
}

// One reader: reads a blob and deletes what it made; true when it made one.
struct KitReaderCase
{
    const char* name;
    std::function<std::vector<uint8_t>()> blob;
    std::function<bool(Geo::IGeoStream&)> read;
    // Tells whether the reader reports "corrupt data" when it refuses a cut or inconsistent blob.
    // The cluster reader refuses such blobs without a message, but like the others it reports a
    // wrong magic.
    bool reportsCorrupt;
};

// Each read function passes its result to the matching delete function before it reports success.
// Refused blobs pass null, so these cases also count on the delete functions accepting null.
std::vector<KitReaderCase> KitReaderCases()
{
    return {
        {"ReadInputWorkspace", SampleWorkspaceBlob,
         [](Geo::IGeoStream& s)
         {
             InputWorkspace* w = ReadInputWorkspace(s, ~0u);
             DeleteInputWorkspace(w);
             return w != nullptr;
         },
         true},
        {"ReadClusterAlbedoWorkspaceMaterialData", SampleClusterBlob,
         [](Geo::IGeoStream& s)
         {
             ClusterAlbedoWorkspaceMaterialData* d = ReadClusterAlbedoWorkspaceMaterialData(s);
             DeleteClusterAlbedoWorkspaceMaterialData(d);
             return d != nullptr;
         },
         false},
        {"ReadRadSystemCore", SampleCoreBlob,
         [](Geo::IGeoStream& s)
         {
             RadSystemCore* c = ReadRadSystemCore(s, 4);
             DeleteRadSystemCore(c);
             return c != nullptr;
         },
         true},
        {"ReadRadProbeSetCore", SampleProbeBlob,
         [](Geo::IGeoStream& s)
         {
             RadProbeSetCore* c = ReadRadProbeSetCore(s, ~0u);
             DeleteRadProbeSetCore(c);
             return c != nullptr;
         },
         true},
    };
}

// The stream is built on the caller's bytes, so each call starts again at byte 0 and one vector
// can be read repeatedly.
bool ReadKitCase(const KitReaderCase& c, const std::vector<uint8_t>& bytes)
{
    Geo::GeoMemoryStream stream(bytes.data(), bytes.size());
    return c.read(stream);
}
} // namespace

// The inner blocks end each object's life before the next begins, so one allocator can serve all
// six formats and the final count covers them together.
TEST(LightingKitData, ReadersAcceptWhatTheWriterWrites)
{
    CountingAllocator allocator;
    ScopedKitAllocator scoped(&allocator);
    {
        std::vector<uint8_t> bytes = SampleWorkspaceBlob();
        Geo::GeoMemoryStream s(bytes.data(), bytes.size());
        InputWorkspace* w = ReadInputWorkspace(s, ~0u);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->m_SystemId, kittest::KitGuid(TestGuid(3)));
        EXPECT_EQ(GetNumberOfPointsInInputWorkspace(w), 3);
        EXPECT_EQ(w->m_ClusterCount, 2u);
        InputWorkspaceDebugPoint p;
        // Index 1 is the second sample point, (4, 5, 6) with its normal along x, in cluster 1.
        ASSERT_TRUE(GetInputWorkspaceDebugPoint(w, &p, 1));
        EXPECT_EQ(p.m_Position[0], 4.0f);
        EXPECT_EQ(p.m_Position[2], 6.0f);
        EXPECT_EQ(p.m_Normal[0], 1.0f);
        EXPECT_EQ(p.m_ClusterIndex, 1u);
        // With three points the valid indices are 0 to 2, so 3 is the first one refused.
        EXPECT_FALSE(GetInputWorkspaceDebugPoint(w, &p, 3));
        DeleteInputWorkspace(w);
    }
    {
        std::vector<uint8_t> bytes = SampleClusterBlob();
        Geo::GeoMemoryStream s(bytes.data(), bytes.size());
        ClusterAlbedoWorkspaceMaterialData* d = ReadClusterAlbedoWorkspaceMaterialData(s);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->m_ClusterCount, 2u);
        EXPECT_EQ(d->m_Clusters[1].m_InstanceId, kittest::KitGuid(TestGuid(11)));
        ASSERT_EQ(d->m_Clusters[1].m_TexelCount, 3u);
        // A cluster's texels are a run in one shared index array, starting at its m_FirstTexel.
        // Offset 2 in the second cluster's run {2, 3, 5} must therefore give 5.
        EXPECT_EQ(d->m_TexelIndices[d->m_Clusters[1].m_FirstTexel + 2], 5u);
        DeleteClusterAlbedoWorkspaceMaterialData(d);
    }
    {
        std::vector<uint8_t> bytes = SampleCoreBlob();
        Geo::GeoMemoryStream s(bytes.data(), bytes.size());
        RadSystemCore* c = ReadRadSystemCore(s, 4);
        ASSERT_NE(c, nullptr);
        // The engine takes a core's first 16 bytes as its system's GUID.
        const Geo::GeoGuid expected = kittest::KitGuid(TestGuid(3));
        EXPECT_EQ(std::memcmp(c, &expected, 16), 0);
        int w = 0, h = 0;
        ASSERT_TRUE(GetTextureSize(c, 1, w, h));
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 3);
        ASSERT_TRUE(GetTextureSize(c, 0, w, h));
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        // Only textures 0 and 1 exist, so index 2 is refused.
        EXPECT_FALSE(GetTextureSize(c, 2, w, h));
        EXPECT_EQ(c->m_TexelPoints[3], -1);
        DeleteRadSystemCore(c);
    }
    {
        std::vector<uint8_t> bytes = SampleProbeBlob();
        Geo::GeoMemoryStream s(bytes.data(), bytes.size());
        RadProbeSetCore* c = ReadRadProbeSetCore(s, ~0u);
        ASSERT_NE(c, nullptr);
        const Geo::GeoGuid expected = kittest::KitGuid(TestGuid(9));
        EXPECT_EQ(std::memcmp(c, &expected, 16), 0);
        EXPECT_EQ(c->m_ProbeCount, 5u);
        DeleteRadProbeSetCore(c);
    }
    {
        std::vector<uint8_t> bytes = WriteVisibilityData({0, 128, 255});
        Geo::GeoMemoryStream s(bytes.data(), bytes.size());
        VisibilityData* v = ReadVisibilityData(s);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->m_Length, 3u);
        EXPECT_EQ(v->m_Bytes[1], 128);
        DeleteVisibilityData(v);
    }
    {
        std::vector<uint8_t> bytes = WriteRGBXTexture(2, 1, {0x04030201u, 0x08070605u});
        Geo::GeoMemoryStream s(bytes.data(), bytes.size());
        Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
        ASSERT_TRUE(t->Load(s, -1));
        EXPECT_EQ(t->GetWidth(), 2);
        EXPECT_EQ(t->GetHeight(), 1);
        // The texel words are stored low byte first: 0x04030201 gives the bytes 1, 2, 3, 4, and
        // the last byte of the second word, at index 7, is 8.
        EXPECT_EQ(t->GetTexels()[0], 1);
        EXPECT_EQ(t->GetTexels()[7], 8);
        t->Release();
    }
    EXPECT_EQ(allocator.outstanding.load(), 0);
    // Guards the check above: zero outstanding would also hold if no allocation had ever reached
    // this allocator.
    EXPECT_GT(allocator.allocations.load(), 0);
}

// Each case starts from an intact blob and damages one copy at a time. Take also empties the
// catcher, so every comparison sees only the messages of the read just before it.
TEST(LightingKitData, DamagedBlobsAreRefusedWithTheirMessages)
{
    for (const KitReaderCase& c : KitReaderCases())
    {
        SCOPED_TRACE(c.name);
        MessageCatcher messages;
        const std::vector<uint8_t> good = c.blob();
        EXPECT_TRUE(ReadKitCase(c, good));
        EXPECT_TRUE(messages.Take().empty());

        std::vector<uint8_t> magic = good;
        magic[0] ^= 0xFF;
        EXPECT_FALSE(ReadKitCase(c, magic));
        EXPECT_EQ(messages.Take(), std::vector<std::string>{std::string(c.name) + " failed : invalid data format"});

        // A different version is refused silently by all four readers, unlike a wrong magic. A
        // caller can tell it only by the null result.
        std::vector<uint8_t> version = good;
        version[4] += 1;
        EXPECT_FALSE(ReadKitCase(c, version));
        EXPECT_TRUE(messages.Take().empty());

        const std::vector<std::string> corrupt =
            c.reportsCorrupt ? std::vector<std::string>{std::string(c.name) + " failed : corrupt data"} : std::vector<std::string>{};
        // A stream that ends at any place inside the blob.
        for (size_t cut : {size_t(6), size_t(12), size_t(20), good.size() - 1})
        {
            SCOPED_TRACE(cut);
            std::vector<uint8_t> shortBlob(good.begin(), good.begin() + long(cut));
            EXPECT_FALSE(ReadKitCase(c, shortBlob));
            EXPECT_EQ(messages.Take(), corrupt);
        }
        // A header block one byte short contradicts the blob's own layout.
        std::vector<uint8_t> header = good;
        // The length drops by one and one byte of content goes with it, so the stream still holds
        // as many bytes as the blocks claim. Only a check of the block's size against the expected
        // header can catch this; a check for the end of the stream can't.
        header[16] -= 1;
        header.erase(header.begin() + 20);
        EXPECT_FALSE(ReadKitCase(c, header));
        EXPECT_EQ(messages.Take(), corrupt);
    }
}

// The blobs here are well formed as streams, with intact magic, version and lengths, and fail only
// because one value disagrees with another. Each must give exactly one message, whatever its text.
TEST(LightingKitData, ContentThatContradictsItselfIsCorrupt)
{
    MessageCatcher messages;
    struct ContentCase
    {
        const char* what;
        std::vector<uint8_t> blob;
        std::function<bool(Geo::IGeoStream&)> read;
    };
    auto readWorkspace = [](Geo::IGeoStream& s)
    {
        InputWorkspace* w = ReadInputWorkspace(s, ~0u);
        DeleteInputWorkspace(w);
        return w != nullptr;
    };
    auto readCore = [](Geo::IGeoStream& s)
    {
        RadSystemCore* c = ReadRadSystemCore(s, 4);
        DeleteRadSystemCore(c);
        return c != nullptr;
    };
    // Cluster index 2 is the first beyond a count of 2. The 2 × 2 texture needs four texel entries
    // but gets three. A point index of -1 is allowed, as the sample core shows, so -2 is the first
    // value refused.
    const ContentCase cases[] = {
        {"cluster index past the cluster count", WriteInputWorkspaceBlob(TestGuid(1), {{{0, 0, 0}, {0, 1, 0}, 2}}, 2),
         readWorkspace},
        {"point count beyond the points", WriteInputWorkspaceBlob(TestGuid(1), {}, 1), readWorkspace},
        {"texel table of the wrong size", WriteRadSystemCoreBlob(TestGuid(1), 2, 2, 1, 1, {0, 1, 2}), readCore},
        {"point index below -1", WriteRadSystemCoreBlob(TestGuid(1), 1, 1, 1, 1, {-2}), readCore},
    };
    for (const ContentCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A copy is needed because the cases are const and one of them is patched below. The
        // offset there is 12 bytes of prefix, 8 of block header and 16 of GUID; the blob then
        // claims 7 points and holds none.
        std::vector<uint8_t> blob = c.blob;
        if (std::string(c.what) == "point count beyond the points")
            blob[12 + 8 + 16] = 7; // the header's point count
        Geo::GeoMemoryStream s(blob.data(), blob.size());
        EXPECT_FALSE(c.read(s));
        EXPECT_EQ(messages.Take().size(), 1u);
    }
}

// A length read from a blob must be compared with the bytes left before memory is requested for
// it. The limit on the largest allocation proves this: a reader that allocated first and failed
// later would still return null but break that limit.
TEST(LightingKitData, LengthsAreBoundedByTheBytesLeft)
{
    CountingAllocator allocator;
    ScopedKitAllocator scoped(&allocator);
    MessageCatcher messages;
    // A block that claims nearly 4 GiB in a stream of a few bytes.
    std::vector<uint8_t> blob = SampleWorkspaceBlob();
    // Bytes 16 to 19 become the length 0xFFFFFFF0, low byte first. It lies so close to the 32 bit
    // limit that adding a small offset to it in 32 bits would wrap round to a small number.
    blob[16] = 0xF0;
    blob[17] = 0xFF;
    blob[18] = 0xFF;
    blob[19] = 0xFF;
    Geo::GeoMemoryStream s(blob.data(), blob.size());
    EXPECT_EQ(ReadInputWorkspace(s, ~0u), nullptr);
    // The visibility data starts with its length, here 0x7FFFFFFF, the largest positive 32 bit
    // signed value, followed by just three bytes.
    std::vector<uint8_t> vis = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    Geo::GeoMemoryStream v(vis.data(), vis.size());
    EXPECT_EQ(ReadVisibilityData(v), nullptr);
    // 60000 × 60000 texels of 4 bytes are 14.4 billion bytes, which doesn't fit in 32 bits. The
    // size must be computed in a wider type, or the wrapped product could pass for a smaller one.
    std::vector<uint8_t> tex = WriteRGBXTexture(60000, 60000, {1, 2});
    Geo::GeoMemoryStream t(tex.data(), tex.size());
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    EXPECT_FALSE(texture->Load(t, -1));
    // A failed load must leave the texture empty, not with the size it read from the blob.
    EXPECT_EQ(texture->GetWidth(), 0);
    texture->Release();
    EXPECT_LE(allocator.largest.load(), size_t(256 * 1024));
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

// The user pointer carries the counters into both functions, since lambdas without captures are
// needed where plain function pointers are expected.
TEST(LightingKitData, AnsiAllocatorForwardsToItsFunctions)
{
    struct Calls
    {
        int allocations = 0, frees = 0;
        size_t lastAlignment = 0;
    } calls;
    Geo::AnsiAllocator allocator(
        [](size_t size, size_t alignment, void* user)
        {
            Calls* c = static_cast<Calls*>(user);
            ++c->allocations;
            c->lastAlignment = alignment;
            // aligned_alloc wants a size that is a multiple of the alignment, so it's rounded up:
            // 24 bytes at alignment 16 become (24 + 15) / 16 * 16 = 32.
            return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        },
        [](void* p, void* user)
        {
            ++static_cast<Calls*>(user)->frees;
            std::free(p);
        },
        &calls);
    Geo::InstallAllocator(&allocator);
    EXPECT_EQ(Geo::GetInstalledAllocator(), &allocator);
    // An alignment of 4 is requested, yet the function must receive 16, the value lastAlignment is
    // checked for below.
    void* p = Geo::GeoAlloc(24, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // Freed before the allocator is uninstalled, so that the block goes back to the functions it
    // came from.
    Geo::GeoFree(p);
    Geo::InstallAllocator(nullptr);
    EXPECT_EQ(Geo::GetInstalledAllocator(), nullptr);
    // Uninstalled: the kit's own default serves.
    Geo::GeoFree(Geo::GeoAlloc(8));
    // Both counts stay at 1, which shows that the allocation of 8 bytes above didn't reach the
    // uninstalled allocator.
    EXPECT_EQ(calls.allocations, 1);
    EXPECT_EQ(calls.frees, 1);
    EXPECT_EQ(calls.lastAlignment, 16u);
}

namespace
{
// A system's material state from the sample blobs: 2 clusters over a 2 × 3
// albedo texture (clusters {0, 1} and {2, 3, 5}).
struct KitMaterialFixture
{
    // The caller supplies the memory for the workspace and both buffers: ask for the size,
    // allocate, then create in place. The workspace is sized from the cluster data, the buffers
    // from the input workspace, so both blobs must be read first.
    KitMaterialFixture()
    {
        std::vector<uint8_t> iw = SampleWorkspaceBlob(), caw = SampleClusterBlob();
        Geo::GeoMemoryStream a(iw.data(), iw.size()), b(caw.data(), caw.size());
        input = ReadInputWorkspace(a, ~0u);
        data = ReadClusterAlbedoWorkspaceMaterialData(b);
        workspaceMemory = Geo::GeoAlloc(CalcDynamicMaterialWorkspaceSize(data));
        albedoMemory = Geo::GeoAlloc(CalcAlbedoBufferSize(input));
        emissiveMemory = Geo::GeoAlloc(CalcEmissiveBufferSize(input));
        workspace = CreateDynamicMaterialWorkspace(data, workspaceMemory);
        albedo = CreateAlbedoBuffer(input, albedoMemory);
        emissive = CreateEmissiveBuffer(input, emissiveMemory);
    }
    // The three created objects live in the raw memory blocks and have no delete call of their
    // own; freeing the blocks ends them. The objects made by the readers go through their delete
    // functions.
    ~KitMaterialFixture()
    {
        Geo::GeoFree(workspaceMemory);
        Geo::GeoFree(albedoMemory);
        Geo::GeoFree(emissiveMemory);
        DeleteInputWorkspace(input);
        DeleteClusterAlbedoWorkspaceMaterialData(data);
    }
    InputWorkspace* input;
    ClusterAlbedoWorkspaceMaterialData* data;
    void *workspaceMemory, *albedoMemory, *emissiveMemory;
    DynamicMaterialWorkspace* workspace;
    AlbedoBuffer* albedo;
    EmissiveBuffer* emissive;
};
} // namespace

TEST(LightingKitData, MaterialBuffersAverageTheirClustersTexels)
{
    CountingAllocator allocator;
    ScopedKitAllocator scoped(&allocator);
    {
        // The fixture sits in an inner block because its destructor must run before the
        // outstanding count is checked.
        KitMaterialFixture f;
        ASSERT_NE(f.workspace, nullptr);
        ASSERT_NE(f.albedo, nullptr);
        // 2 × 3 texels, rows of 12 bytes (padded to 16).
        uint8_t texels[3][16] = {};
        // Maps a texel index to its place: index 5 is row 2, column 1. Texel 4 belongs to no
        // cluster and stays zero.
        auto set = [&](int index, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
        {
            uint8_t* t = &texels[index / 2][(index % 2) * 4];
            t[0] = r, t[1] = g, t[2] = b, t[3] = a;
        };
        set(0, 255, 0, 0, 255);
        set(1, 0, 0, 255, 255);
        set(2, 51, 51, 51, 255);
        set(3, 51, 51, 51, 0);
        set(5, 102, 102, 102, 51);
        // Rows start 16 bytes apart while two texels fill only 8, so code that ignored the stride
        // would read padding as texel 2.
        const TextureParameters texture = {texels, 2, 3, 16};
        ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(f.workspace, f.data, texture, kTextureFormatRGBA8, f.albedo));
        // Cluster 0 averages a red and a blue texel to (0.5, 0, 0.5).
        EXPECT_FLOAT_EQ(f.albedo->m_Values[0], 0.5f);
        EXPECT_FLOAT_EQ(f.albedo->m_Values[1], 0.0f);
        EXPECT_FLOAT_EQ(f.albedo->m_Values[2], 0.5f);
        // Each cluster takes four floats, so index 4 is cluster 1's red. Its texels give 0.2, 0.2
        // and 0.4; texel 3 counts fully despite its zero alpha, because albedo ignores alpha.
        EXPECT_NEAR(f.albedo->m_Values[4], (0.2f + 0.2f + 0.4f) / 3, 1e-6);

        // Emission: rgb × alpha × the maximum.
        ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(f.workspace, f.data, texture, kTextureFormatRGBA8, f.emissive, 97.0f));
        EXPECT_NEAR(f.emissive->m_Values[0], 0.5f * 97.0f, 1e-4);
        // Here alpha does weigh in: 19.4 from texel 2, nothing from texel 3, and 0.4 × 0.2 × 97 =
        // 7.76 from texel 5, averaged over all three to about 9.05.
        EXPECT_NEAR(f.emissive->m_Values[4], (0.2f * 97.0f + 0.0f + 0.4f * 0.2f * 97.0f) / 3, 1e-4);

        // A colour set for an instance replaces its clusters' emission.
        std::vector<uint8_t> lookup(CalcMaterialGuidsLookupWorkspaceSize(f.data));
        Geo::GeoGuid ones;
        ones.A = ones.B = ones.C = ones.D = 0xFFFFFFFFu;
        const float colour[4] = {1, 2, 3, 1};
        const Geo::GeoGuid instance = kittest::KitGuid(TestGuid(11));
        // The order matters: a colour can be set only after the instance's emission has been
        // initialised as dynamic, so the same call fails here and succeeds two steps later.
        EXPECT_FALSE(SetMaterialEmissiveColour(f.workspace, f.data, instance, ones, ones, colour, lookup.data()));
        ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(f.workspace, f.data, instance, ones, ones, lookup.data()));
        ASSERT_TRUE(SetMaterialEmissiveColour(f.workspace, f.data, instance, ones, ones, colour, lookup.data()));
        // GUID 99 occurs in no cluster, so there is nothing to make dynamic.
        EXPECT_FALSE(InitialiseMaterialEmissiveAsDynamic(f.workspace, f.data, kittest::KitGuid(TestGuid(99)), ones, ones,
                                                         lookup.data()));
        ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(f.workspace, f.data, texture, kTextureFormatRGBA8, f.emissive, 97.0f));
        // Refilling from the texture must not overwrite a dynamic cluster. Instance 11 owns
        // cluster 1, which keeps the colour exactly, without the factor of 97, while cluster 0
        // still follows the texture.
        EXPECT_EQ(f.emissive->m_Values[4], 1.0f);
        EXPECT_EQ(f.emissive->m_Values[6], 3.0f);
        EXPECT_NEAR(f.emissive->m_Values[0], 0.5f * 97.0f, 1e-4);

        // The workspace reaches the buffers again through the updates.
        f.workspace->m_Albedo[0] = 0.25f;
        ASSERT_TRUE(UpdateAlbedoBuffer(f.workspace, f.data, f.albedo));
        EXPECT_EQ(f.albedo->m_Values[0], 0.25f);
        ASSERT_TRUE(UpdateEmissiveBuffer(f.workspace, f.data, f.emissive));

        // A texture too small for the clusters' texels is refused.
        const TextureParameters small = {texels, 2, 2, 16};
        EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(f.workspace, f.data, small, kTextureFormatRGBA8, f.albedo));
        EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(f.workspace, f.data, texture, 2, f.albedo));
    }
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

// Point 1 reads the second group of four floats. The lighting is indexed by point, not by cluster:
// point 2 shares cluster 1 with point 1, yet it's refused because the buffer holds only two
// entries. Null lighting is refused too.
TEST(LightingKitData, LitDebugPointsReadTheCopiedLighting)
{
    std::vector<uint8_t> iw = SampleWorkspaceBlob();
    Geo::GeoMemoryStream s(iw.data(), iw.size());
    InputWorkspace* w = ReadInputWorkspace(s, ~0u);
    float values[8] = {1, 2, 3, 1, 4, 5, 6, 1};
    InputLightingBuffer lighting = {2, values};
    InputWorkspaceLitDebugPoint p;
    ASSERT_TRUE(GetInputWorkspaceLitDebugPoint(w, &p, 1, &lighting));
    EXPECT_EQ(p.m_Colour[0], 4.0f);
    EXPECT_EQ(p.m_Colour[2], 6.0f);
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(w, &p, 2, &lighting));
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(w, &p, 0, nullptr));
    DeleteInputWorkspace(w);
}
