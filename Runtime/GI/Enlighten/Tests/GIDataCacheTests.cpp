/*
 * Checks the hash set that names systems and the cache that keeps radiosity entries by hash. The
 * folder tests write small systems and probe sets into a scratch folder, load them kind by kind
 * into a GIDataCache, and look at which entries and members exist. A loaded system is first
 * recorded in the loaded-since-merge sets and reaches presentSystems when MergeGILoadedSets runs;
 * the unload calls then drop what a wanted set leaves out. Each folder test ends by reading the
 * counting allocator, so its entries have to be gone by then.
 */
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"

#include <algorithm>

namespace
{
// Goes through Add, so a hash listed twice is in the set once; the duplicate cases below rely on
// this.
Hash128Set GISetOf(std::initializer_list<Hash128> hashes)
{
    Hash128Set set;
    for (const Hash128& h : hashes)
        set.Add(h);
    return set;
}

// The four results are dropped here, so a caller sees a failure through the captured log or
// through members of the entry that stayed null.
void GILoadSystem(GIDataCache& cache, const std::string& folder, const Hash128& hash)
{
    LoadGIInputWorkspace(cache, folder, hash);
    LoadGIVisibilityData(cache, folder, hash);
    LoadGISystemCore(cache, folder, hash);
    LoadGIClusterAlbedo(cache, folder, hash);
}
} // namespace

// The return value is added plus removed: going from {a, b} to {b, c} adds c and removes a, which
// gives 1 + 1 = 2.
TEST(Hash128Set, DiffCountsAndContentHashes)
{
    const Hash128 a = GITestHash(1), b = GITestHash(2), c = GITestHash(3);
    struct Case
    {
        Hash128Set present, wanted;
        size_t count, added, removed;
    } cases[] = {
        {GISetOf({a, b, c}), GISetOf({c, a, b}), 0, 0, 0},
        {GISetOf({a, a, b}), GISetOf({b, a}), 0, 0, 0},
        {GISetOf({a, b}), GISetOf({b, c}), 2, 1, 1},
        {GISetOf({}), GISetOf({a, b}), 2, 2, 0},
        {GISetOf({a, b, c}), GISetOf({}), 3, 0, 3},
    };
    for (Case& k : cases)
    {
        Hash128Set added, removed;
        EXPECT_EQ(DiffHash128Sets(k.present, k.wanted, &added, &removed), k.count);
        EXPECT_EQ(added.Size(), k.added);
        EXPECT_EQ(removed.Size(), k.removed);
    }
    Hash128Set twice = GISetOf({b, a, b});
    Hash128Set once = GISetOf({a, b});
    EXPECT_EQ(twice.GetContentHash(), once.GetContentHash());
    EXPECT_EQ(twice.Size(), 2u);
    // The content hash chains SpookyHash128 over the sorted elements.
    uint64_t s1 = 0, s2 = 0;
    // Both calls share s1 and s2, so the result of the first seeds the second and the order
    // matters: a sorts before b.
    SpookyHash128(&a, 16, &s1, &s2);
    SpookyHash128(&b, 16, &s1, &s2);
    EXPECT_EQ(once.GetContentHash().u64[0], s1);
    EXPECT_EQ(once.GetContentHash().u64[1], s2);
}

TEST_F(GIDataFolderTest, CacheLoadsMergesAndUnloads)
{
    const Hash128 one = GITestHash(0x10), two = GITestHash(0x20), probes = GITestHash(0x30);
    ASSERT_TRUE(gidata::WriteSystem(folder, one, gidata::MakeSmallSystem(one)));
    ASSERT_TRUE(gidata::WriteSystem(folder, two, gidata::MakeSmallSystem(two)));
    ASSERT_TRUE(gidata::WriteProbeSet(folder, probes, gidata::MakeProbeSet(probes, 2)));
    LogCapture log;
    {
        GIDataCache cache;
        GILoadSystem(cache, folder, one);
        GILoadSystem(cache, folder, two);
        ASSERT_TRUE(LoadGIProbeSet(cache, folder, probes));
        EXPECT_TRUE(log.lines().empty());
        // Four files were read for each system, yet it is recorded once. The present set stays
        // empty until the merge.
        EXPECT_EQ(cache.systemsLoadedSinceMerge.Size(), 2u);
        EXPECT_EQ(cache.probeSetsLoadedSinceMerge.Size(), 1u);
        EXPECT_TRUE(cache.presentSystems.Empty());

        MergeGILoadedSets(cache);
        EXPECT_TRUE(cache.systemsLoadedSinceMerge.Empty());
        EXPECT_TRUE(cache.probeSetsLoadedSinceMerge.Empty());
        EXPECT_EQ(cache.presentSystems.Size(), 2u);
        RadiosityData* entry = FindRadiosityData(cache, one);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->inputWorkspace, nullptr);
        EXPECT_NE(entry->visibilityData, nullptr);
        EXPECT_NE(entry->systemCore, nullptr);
        EXPECT_NE(entry->materialData, nullptr);
        EXPECT_NE(entry->rgbxTexture, nullptr);
        EXPECT_NE(entry->texelIdMap, nullptr);
        ASSERT_NE(FindRadProbeSetData(cache, probes), nullptr);
        EXPECT_EQ(FindRadProbeSetData(cache, probes)->positions->positions.size(), 2u);

        // The same members in another order must unload nothing.
        Hash128Set present = GISetOf({two, one});
        UnloadGISystemsNotIn(cache, present);
        EXPECT_EQ(cache.systems.size(), 2u);
        Hash128Set onlyTwo = GISetOf({two});
        UnloadGISystemsNotIn(cache, onlyTwo);
        EXPECT_EQ(FindRadiosityData(cache, one), nullptr);
        EXPECT_NE(FindRadiosityData(static_cast<const GIDataCache&>(cache), two), nullptr);
        // An empty wanted set means that nothing is wanted, so the last system and the probe set
        // go too.
        Hash128Set empty;
        UnloadGISystemsNotIn(cache, empty);
        UnloadGIProbeSetsNotIn(cache, empty);
        EXPECT_TRUE(cache.systems.empty());
        EXPECT_TRUE(cache.probeSets.empty());
        EXPECT_TRUE(cache.presentSystems.Empty());
        // Removing what is not there changes nothing.
        RemoveGISystem(cache, one);
    }
    // The entries were unloaded and the cache has left its scope, so a count above zero would be a
    // block that was not given back.
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

// LoadGISystemCore needs the rsc, rgb and ecm files together. Without rsc the entry made by the
// earlier loads stays and keeps its workspace; without rgb or ecm the whole entry goes, workspace
// and visibility data included.
TEST_F(GIDataFolderTest, FailingSystemFilesRemoveOrKeepTheEntry)
{
    const Hash128 hash = GITestHash(0x44);
    gidata::SystemFiles files = gidata::MakeSmallSystem(hash);
    LogCapture log;
    struct Case
    {
        const char* broken; // the file left out
        bool entryAfterCore;
    } cases[] = {{"rsc", true}, {"rgb", false}, {"ecm", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.broken);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(gidata::WriteSystem(folder, hash, files));
        std::filesystem::remove(folder + "/" + gidata::RelativePathOf(hash, c.broken));
        GIDataCache cache;
        ASSERT_TRUE(LoadGIInputWorkspace(cache, folder, hash));
        ASSERT_TRUE(LoadGIVisibilityData(cache, folder, hash));
        EXPECT_FALSE(LoadGISystemCore(cache, folder, hash));
        // Two loads succeeded before the core failed, but the system must not count as loaded.
        EXPECT_TRUE(cache.systemsLoadedSinceMerge.Empty());
        RadiosityData* entry = FindRadiosityData(cache, hash);
        ASSERT_EQ(entry != nullptr, c.entryAfterCore);
        if (entry)
        {
            EXPECT_NE(entry->inputWorkspace, nullptr);
            EXPECT_EQ(entry->systemCore, nullptr);
        }
        // Makes a new entry if the failed core removed the old one. So materialData is there in
        // each case, while inputWorkspace is there only where the entry survived.
        ASSERT_TRUE(LoadGIClusterAlbedo(cache, folder, hash));
        entry = FindRadiosityData(cache, hash);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->materialData, nullptr);
        EXPECT_EQ(entry->inputWorkspace != nullptr, c.entryAfterCore);
        RemoveGISystem(cache, hash);
        EXPECT_EQ(allocator.outstanding.load(), 0);
    }

    // A probe set whose positions fail is removed whole.
    gidata::ProbeSetFiles probeFiles = gidata::MakeProbeSet(hash, 2);
    // Two positions of four floats need 32 bytes, so ten bytes cannot hold them and the positions
    // reader fails after the files were written.
    probeFiles.pos.resize(10);
    ASSERT_TRUE(gidata::WriteProbeSet(folder, hash, probeFiles));
    GIDataCache cache;
    EXPECT_FALSE(LoadGIProbeSet(cache, folder, hash));
    EXPECT_EQ(FindRadProbeSetData(cache, hash), nullptr);
    EXPECT_TRUE(cache.probeSetsLoadedSinceMerge.Empty());
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

// The plain getters try to make what is missing, while the NoCreate ones only report what is
// there. Making the buffers needs materialData, which LoadGIClusterAlbedo brings in later.
TEST_F(GIDataFolderTest, WorkspacesAreMadeOnDemand)
{
    const Hash128 hash = GITestHash(0x55);
    ASSERT_TRUE(gidata::WriteSystem(folder, hash, gidata::MakeSmallSystem(hash)));
    GIDataCache cache;
    ASSERT_TRUE(LoadGIInputWorkspace(cache, folder, hash));
    ASSERT_TRUE(LoadGISystemCore(cache, folder, hash));
    RadiosityData& entry = *FindRadiosityData(cache, hash);

    // Without material data nothing is made.
    EXPECT_EQ(entry.GetAlbedoBuffer(), nullptr);
    EXPECT_EQ(entry.dynamicMaterialWorkspace, nullptr);
    EXPECT_EQ(entry.albedoBuffer, nullptr);
    EXPECT_EQ(entry.emissiveBuffer, nullptr);
    EXPECT_EQ(entry.GetAlbedoTextureDataNoCreate(), nullptr);
    EXPECT_EQ(entry.GetEmissiveTextureDataNoCreate(), nullptr);
    int32_t width = 0, height = 0;
    // The size needs the loaded system core but no workspace; the entry with nothing loaded,
    // further down, returns false.
    ASSERT_TRUE(GetRadiosityTextureSize(entry, width, height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);

    // A later call runs every step again.
    ASSERT_TRUE(LoadGIClusterAlbedo(cache, folder, hash));
    ASSERT_NE(entry.GetEmissiveBuffer(), nullptr);
    EXPECT_NE(entry.GetAlbedoBuffer(), nullptr);
    EXPECT_NE(entry.GetDynamicMaterialWorkspace(), nullptr);
    for (uint8_t* data : {entry.GetAlbedoTextureData(), entry.GetEmissiveTextureData()})
    {
        ASSERT_NE(data, nullptr);
        // New textures start as zeros: 2 × 2 texels of 4 bytes, 16 bytes each.
        EXPECT_TRUE(std::all_of(data, data + width * height * 4, [](uint8_t b) { return b == 0; }));
    }
    // Succeeds as well when everything already exists.
    EXPECT_TRUE(CreateRadiosityWorkspaces(entry));
    RadiosityData empty;
    EXPECT_FALSE(GetRadiosityTextureSize(empty, width, height));
    RemoveGISystem(cache, hash);
    EXPECT_EQ(allocator.outstanding.load(), 0);
}
