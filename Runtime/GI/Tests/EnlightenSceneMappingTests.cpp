/*
 * Exercises the scene mapping that links renderers, lighting systems, system atlases, terrain
 * chunks and probe sets by array index and by hash. Small mappings are built by hand with ids and
 * hashes that can be computed from a position, then serialized, searched, extended and cut.
 * Renderer lookups go through a separate index that has to be rebuilt after the renderer array is
 * edited directly, while system and atlas links are read from the records themselves. Appending or
 * removing a scene must renumber these links to fit the merged arrays.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The complement in the second half keeps any value, 0 included, from producing the all-zero hash
// that lookups return for a miss.
Hash128 MappingHash(uint64_t value)
{
    Hash128 h;
    h.u64[0] = value;
    h.u64[1] = ~value;
    return h;
}

EnlightenRendererInformation MappingRenderer(InstanceID id, int32_t system)
{
    EnlightenRendererInformation r{};
    r.renderer.SetInstanceID(id);
    r.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    r.systemId = system;
    r.instanceHash = MappingHash(static_cast<uint64_t>(id));
    return r;
}

// The two hashes differ by 1000, so a lookup that compares the wrong one cannot match by accident
// within these small mappings.
EnlightenSystemInformation MappingSystem(uint32_t first, uint32_t count, int32_t atlas, uint64_t hash)
{
    EnlightenSystemInformation s{};
    s.rendererIndex = first;
    s.rendererSize = count;
    s.atlasIndex = atlas;
    s.inputSystemHash = MappingHash(hash);
    s.radiositySystemHash = MappingHash(hash + 1000);
    return s;
}

// A mapping of `systems` systems of one renderer each (ids base, base + 1, ..),
// one atlas per system, and the terrains given.
EnlightenSceneMapping MakeMapping(int32_t systems, InstanceID base, std::vector<EnlightenTerrainChunksInformation> terrains = {})
{
    EnlightenSceneMapping m;
    for (int32_t i = 0; i < systems; ++i)
    {
        // System i owns renderer i and atlas i, and its input hash is made from base + i, the same
        // number as the renderer's id.
        m.m_Renderers.push_back(MappingRenderer(base + i, i));
        m.m_Systems.push_back(MappingSystem(static_cast<uint32_t>(i), 1, i, static_cast<uint64_t>(base + i)));
        m.m_SystemAtlases.push_back({256, MappingHash(static_cast<uint64_t>(i)), i});
    }
    m.m_TerrainChunks.assign(terrains.data(), terrains.data() + terrains.size());
    m.m_Probesets.push_back(MappingHash(77));
    // Lookups by renderer id depend on this call, as the push_backs above touch only the array.
    m.RebuildRendererIndex();
    return m;
}

StoredBytes StoreMapping(EnlightenSceneMapping& mapping, uint32_t flags = 0)
{
    return StoredBytes([&](BinaryStreamWriter& w) { w.Transfer(mapping, "m_EnlightenSceneMapping"); }, flags);
}

class ExtraDataRenderer : public BaseRenderer
{
public:
    ExtraDataRenderer() : BaseRenderer(kRendererMesh) {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int32_t) const override { return 0; }
    void UpdateWorldBounds() override {}
    int32_t GetExtraDataCount() const override { return extra; }
    int32_t extra = 1;
};
} // namespace

// Records take 48, 52, 16, 24 and 12 bytes; every reader rebuilds the
// renderer index, the writer does not.
TEST(EnlightenSceneMappingTest, RecordsHaveTheirStoredSizesAndReadersRebuildTheIndex)
{
    EnlightenSceneMapping one = MakeMapping(1, 40, {{0, 1, 1}});
    // The leading 20 bytes match one 4-byte count for each of the five arrays; with one record in
    // each, the total is 20 + 152 = 172.
    EXPECT_EQ(StoreMapping(one).Size(), 20u + 48 + 52 + 16 + 24 + 12);

    one.m_Renderers[0].renderer.SetInstanceID(41); // index not rebuilt: still keyed by 40
    const StoredBytes stored = StoreMapping(one);
    EXPECT_NE(one.FindRendererInformation(40), nullptr);
    EXPECT_EQ(one.FindRendererInformation(41), nullptr);
    // Way 0 reads native byte order, way 1 swapped bytes, and way 2 converts through a type tree
    // that describes the stored layout.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        EnlightenSceneMapping copy;
        if (way == 2)
        {
            TypeTree tree;
            TypeTreeBuilder builder(0, tree, nullptr, 0);
            builder.Transfer(one, "m_EnlightenSceneMapping");
            MemoryCacherReadBlocks blocks = stored.Reader();
            ConvertingBinaryReader reader;
            CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, stored.Size(), 0, kMemDefault);
            cursor.Begin(blocks, 0, stored.Size());
            reader.Transfer(copy, "m_EnlightenSceneMapping");
            cursor.End();
        }
        else
        {
            const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
            const StoredBytes bytes = StoreMapping(one, flags);
            MemoryCacherReadBlocks blocks = bytes.Reader();
            if (way == 1)
            {
                BinaryStreamReaderSwapped reader(flags);
                reader.GetCursor().Begin(blocks, 0, bytes.Size());
                reader.Transfer(copy, "m_EnlightenSceneMapping");
                reader.GetCursor().End();
            }
            else
            {
                BinaryStreamReader reader;
                reader.GetCursor().Begin(blocks, 0, bytes.Size());
                reader.Transfer(copy, "m_EnlightenSceneMapping");
                reader.GetCursor().End();
            }
        }
        // The source's index still knows only 40, so finding 41 in the copy proves that the reader
        // built its index from the stored records.
        ASSERT_NE(copy.FindRendererInformation(41), nullptr);
        EXPECT_EQ(copy.m_Systems[0].radiositySystemHash, MappingHash(1040));
        EXPECT_EQ(copy.m_SystemAtlases[0].atlasSize, 256);
        EXPECT_EQ(copy.m_TerrainChunks[0].numChunksInY, 1);
        EXPECT_EQ(copy.m_Probesets[0], MappingHash(77));
    }

    // Remapping visits the renderers and leaves the index alone.
    struct Recorder : GenerateIDFunctor
    {
        InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            return id + 100;
        }
        std::vector<InstanceID> seen;
    } recorder;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&recorder);
    remap.Transfer(one, "m_EnlightenSceneMapping");
    EXPECT_EQ(recorder.seen, std::vector<InstanceID>{41});
    EXPECT_EQ(one.m_Renderers[0].renderer.GetInstanceID(), 141);
    // The record now holds 141 but the index is still keyed by 40, so code that remaps ids has to
    // rebuild the index before searching.
    EXPECT_EQ(one.FindRendererInformation(141), nullptr);

    TypeTree tree;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.Transfer(one, "m_EnlightenSceneMapping");
    TypeTreeIterator renderer = FindChild(FindChild(FindChild(tree.Root(), "m_Renderers"), "Array"), "data");
    ExpectChildFields(renderer, {{"renderer", "PPtr<Object>"},
                                 {"dynamicLightmapSTInSystem", "Vector4f"},
                                 {"systemId", "int"},
                                 {"instanceHash", "Hash128"}});
    EXPECT_EQ(FindChild(renderer, "dynamicLightmapSTInSystem")->m_MetaFlag & kMetaValueTypeVector,
              kMetaValueTypeVector);
}

// The index keeps each renderer's lowest position and orders ids signed;
// every miss is null, 0 or the zero hash.
TEST(EnlightenSceneMappingTest, RendererLookupsFindTheLowestIndexAndAnswerMisses)
{
    EnlightenSceneMapping m;
    m.m_Systems.push_back(MappingSystem(0, 2, 0, 1));
    m.m_Systems.push_back(MappingSystem(2, 2, 0, 2));
    for (auto [id, system] : std::vector<std::pair<InstanceID, int32_t>>{{7, 0}, {-5, 0}, {0, 1}, {7, 1}})
        m.m_Renderers.push_back(MappingRenderer(id, system));
    // Sorted as signed numbers the ids are -5, 0, 7, 7. The two entries for 7 stand for positions
    // 0 and 3, and position 0 wins.
    m.RebuildRendererIndex();
    EXPECT_EQ(m.FindRendererInformation(7), &m.m_Renderers[0]);
    EXPECT_EQ(m.FindRendererInformation(-5), &m.m_Renderers[1]);
    EXPECT_EQ(m.FindRendererInformation(0), &m.m_Renderers[2]);
    // One id lies below the smallest, two fall between stored ids and one lies above the largest,
    // which covers the ways a sorted search can miss.
    for (InstanceID missing : {-6, -1, 3, 8})
        EXPECT_EQ(m.FindRendererInformation(missing), nullptr) << missing;
    EXPECT_EQ(m.GetRendererInputSystemHash(0), MappingHash(2));
    Hash128 zero;
    Hash128Clear(zero);
    EXPECT_EQ(m.GetRendererInputSystemHash(99), zero);
    EXPECT_EQ(m.GetSystemRenderers(1), &m.m_Renderers[2]);
    EXPECT_EQ(m.GetSystemRendererCount(1), 2u);
    for (int32_t index : {-1, 2})
    {
        EXPECT_EQ(m.GetSystemRenderers(index), nullptr);
        EXPECT_EQ(m.GetSystemRendererCount(index), 0u);
    }
    EXPECT_EQ(EnlightenSceneMapping().FindRendererInformation(7), nullptr);

    // Stored indices outside their arrays give misses (damaged files).
    m.m_Renderers[2].systemId = 9;
    // None of these edits touches a renderer id, so the index remains valid and the misses come
    // from the links themselves: system 9 of 2, renderer 50 of 4, and atlas 3 where there are no
    // atlases.
    m.m_Systems[1].rendererIndex = 50;
    m.m_Systems[0].atlasIndex = 3;
    EXPECT_EQ(m.GetRendererInputSystemHash(0), zero);
    EXPECT_EQ(m.GetSystemRenderers(1), nullptr);
    EXPECT_EQ(m.FindSystemAtlas(MappingHash(1)), nullptr);
}

TEST(EnlightenSceneMappingTest, SystemsAtlasesAndTerrainChunksAreFoundByHash)
{
    // A terrain (id 20) of 2 x 3 chunk systems from system 1, and one of 4 x 1 from 7.
    EnlightenSceneMapping m = MakeMapping(11, 20, {{1, 2, 3}, {7, 4, 1}});
    // The chunk systems of a terrain share its single renderer: systems 1 to 6 refer to renderer 1
    // (id 21), systems 7 to 10 to renderer 7 (id 27).
    for (int i = 1; i <= 6; ++i)
        m.m_Systems[static_cast<size_t>(i)].rendererIndex = 1;
    for (int i = 7; i <= 10; ++i)
        m.m_Systems[static_cast<size_t>(i)].rendererIndex = 7;
    m.RebuildRendererIndex();
    EXPECT_EQ(m.FindSystemIndex(MappingHash(25)), 5);
    EXPECT_EQ(m.FindSystemIndex(MappingHash(99)), -1);
    EXPECT_EQ(m.FindSystem(MappingHash(99)), nullptr);
    EXPECT_EQ(m.FindSystemAtlas(MappingHash(23)), &m.m_SystemAtlases[3]);
    EXPECT_EQ(m.GetSystemAtlas(nullptr), nullptr);

    Vector4f st;
    // Hash 25 is system 5, so j = 5 - 1 = 4. The scale is 1/2 by 1/3; column 4 % 2 = 0 and row 4 /
    // 2 = 2 give the offset (0, 2/3).
    ASSERT_TRUE(m.GetTerrainChunkUVST(21, MappingHash(25), st)); // j = 4 of 2 x 3
    EXPECT_FLOAT_EQ(st.x, 0.5f);
    EXPECT_FLOAT_EQ(st.y, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(st.z, 0.0f);
    EXPECT_FLOAT_EQ(st.w, 2.0f / 3.0f);
    ASSERT_TRUE(m.GetTerrainChunkUVST(27, MappingHash(29), st)); // j = 2 of 4 x 1
    EXPECT_EQ(st, Vector4f(0.25f, 1.0f, 0.5f, 0.0f));
    // System 9 lies outside the six systems that start at 1, so it is no chunk of the terrain with
    // renderer 21.
    EXPECT_FALSE(m.GetTerrainChunkUVST(21, MappingHash(29), st));
    int32_t first = -1, x = 0, y = 0;
    ASSERT_TRUE(m.FindTerrainChunks(27, first, &x, &y));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(x, 4);
    EXPECT_TRUE(m.FindTerrainChunks(21, first, nullptr, nullptr));
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(m.FindTerrainChunks(99, first, nullptr, nullptr));
    ASSERT_TRUE(m.GetTerrainChunkCounts(MappingHash(27), x, y));
    EXPECT_EQ(y, 1);

    dynamic_array<Hash128> hashes;
    m.CollectRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 11u);
    for (size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(hashes[i], MappingHash(1020 + i));
    // The array still holds 11 hashes; a size of 1 afterwards shows that the copy replaces the
    // contents instead of appending.
    m.CopyProbeSetHashes(hashes);
    ASSERT_EQ(hashes.size(), 1u);
}

TEST(EnlightenSceneMappingTest, DynamicLightmapScaleAndOffsetFollowTheRenderersExtraData)
{
    EnlightenRendererInformation information = MappingRenderer(1, 0);
    information.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f, 0.25f);
    ExtraDataRenderer renderer;
    renderer.GetRendererData().dynamicLightmapST = Vector4f(2, 4, 1, 1);
    // The result takes the renderer's own scale and offset out again: scales 0.5 / 2 = 0.25 and
    // 0.5 / 4 = 0.125, offsets 0.25 - 1 * 0.25 = 0 and 0.25 - 1 * 0.125 = 0.125. Applying the
    // renderer's values first and these second gives the in-system values.
    EXPECT_EQ(GetRendererDynamicLightmapST(&renderer, information), Vector4f(0.25f, 0.125f, 0.0f, 0.125f));
    renderer.extra = 0;
    EXPECT_EQ(GetRendererDynamicLightmapST(&renderer, information), information.dynamicLightmapSTInSystem);
    EXPECT_EQ(GetRendererDynamicLightmapST(nullptr, information), information.dynamicLightmapSTInSystem);
}

// A scene's blocks go behind the others, renumbered; removing the last one
// shifts nothing, removing an earlier one moves the later blocks down.
TEST(EnlightenSceneMappingTest, ScenesAreAppendedAndRemovedAsBlocks)
{
    EnlightenSceneMapping active = MakeMapping(2, 100);
    // Four renderers, two systems and one shared atlas give these arrays different lengths, so a
    // link shifted by the wrong array's size would show.
    active.m_Renderers.push_back(MappingRenderer(102, 1));
    active.m_Renderers.push_back(MappingRenderer(103, 1));
    active.m_Systems[1].rendererSize = 3;
    active.m_SystemAtlases.resize_uninitialized(1);
    active.m_Systems[1].atlasIndex = 0;
    active.RebuildRendererIndex();
    active.ResetSceneRanges(1);
    ASSERT_EQ(active.m_SceneRanges.size(), 1u);

    EnlightenSceneMapping other = MakeMapping(1, 200, {{0, 1, 1}});
    other.m_Renderers.push_back(MappingRenderer(201, 0));
    other.m_Systems[0].rendererSize = 2;
    other.m_Probesets[0] = MappingHash(5);
    active.AppendScene(2, other);
    // The appended links move by the previous array lengths: system 0 + 2, renderer 0 + 4, atlas 0
    // + 1.
    EXPECT_EQ(active.m_Renderers[4].systemId, 2);
    EXPECT_EQ(active.m_Systems[2].rendererIndex, 4u);
    EXPECT_EQ(active.m_Systems[2].atlasIndex, 1);
    EXPECT_EQ(active.m_SystemAtlases[1].firstSystemId, 2);
    EXPECT_EQ(active.m_TerrainChunks[0].firstSystemId, 2);
    EXPECT_EQ(active.m_SceneRanges[1].sceneHandle, 2);
    EXPECT_EQ(active.m_SceneRanges[1].firstSystem, 2);
    EXPECT_EQ(active.m_SceneRanges[1].systemCount, 1);
    EXPECT_EQ(active.m_Probesets[0], MappingHash(77));
    EXPECT_EQ(active.FindRendererInformation(201), &active.m_Renderers[5]);
    EXPECT_EQ(active.FindSceneRange(2), 1);
    EXPECT_EQ(active.FindSceneRange(9), -1);

    EnlightenSceneMapping twice = active;
    twice.RebuildRendererIndex();
    // The argument is a position in m_SceneRanges, not a scene handle, so 1 removes the scene with
    // handle 2. A delta of 0 tells the caller that no lightmap index moves.
    const LightmapIndexShift last = twice.RemoveScene(1);
    EXPECT_EQ(last.threshold, 0xFFFFFFFFu);
    EXPECT_EQ(last.delta, 0);
    EXPECT_EQ(twice.m_Renderers.size(), 4u);
    EXPECT_TRUE(twice.m_TerrainChunks.empty());

    const LightmapIndexShift first = active.RemoveScene(0);
    // The first scene held one atlas, so indices from 1 upwards drop by one: the remaining scene's
    // atlas 1 becomes 0.
    EXPECT_EQ(first.threshold, 1u);
    EXPECT_EQ(first.delta, -1);
    ASSERT_EQ(active.m_Renderers.size(), 2u);
    EXPECT_EQ(active.m_Renderers[0].systemId, 0);
    EXPECT_EQ(active.m_Systems[0].rendererIndex, 0u);
    EXPECT_EQ(active.m_Systems[0].atlasIndex, 0);
    EXPECT_EQ(active.m_SystemAtlases[0].firstSystemId, 0);
    EXPECT_EQ(active.m_TerrainChunks[0].firstSystemId, 0);
    EXPECT_EQ(active.m_SceneRanges[0].firstSystem, 0);
    EXPECT_EQ(active.FindRendererInformation(200), &active.m_Renderers[0]);

    // A range outside the arrays is refused.
    active.m_SceneRanges[0].systemCount = 5;
    const size_t renderers = active.m_Renderers.size();
    // Only one system is left, so a range of five does not fit; the unchanged renderer count shows
    // that nothing was removed before the refusal.
    EXPECT_EQ(active.RemoveScene(0).delta, 0);
    EXPECT_EQ(active.m_Renderers.size(), renderers);
    EXPECT_EQ(active.RemoveScene(7).delta, 0);
}
