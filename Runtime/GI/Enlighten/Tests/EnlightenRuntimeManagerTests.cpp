/*
 * Runs the realtime GI manager against small made-up systems, atlases and probe sets, and checks
 * the texels, coefficients, queues, log lines and lightmap triples it leaves behind. The usual
 * path is to write data files and mapping entries, call UpdateSceneData so that the loaded systems
 * match the mapping, then call Update to solve and upload, and read the results back. The order
 * matters: the mapping must be filled before the synchronisation, and the environment sent and
 * m_SynchronousUpdate set before an Update whose results are read at once. The cases work on
 * shared state, such as the manager context, the global callbacks and the installed kit allocator,
 * so those that change it by hand put it back.
 */
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/Tests/GIRuntimeTestSupport.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Platform/LightingKit/DataWriter.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cmath>
#include <thread>

namespace
{
std::string Hex(const Hash128& hash)
{
    return Hash128ToString(hash);
}

// The texture is looked up by its instance id on each call, so one that has been destroyed comes
// back as null instead of as a stale pointer. A null record gives null too.
Texture2D* TextureOf(SystemAtlasTextures* record, int slot)
{
    return record != nullptr ? PPtr<Texture2D>(record->textureIds[slot]).Dereference() : nullptr;
}

// Rows follow each other at the texture's data width, with four bytes a texel: in a texture 8
// wide, (2, 4) is at byte (4 × 8 + 2) × 4 = 136. Neither the pointer nor the coordinates are
// checked, so callers pass a live texture and a position inside it.
const uint8_t* TexelOf(Texture2D* texture, int32_t x, int32_t y)
{
    return texture->GetWritableTextureData()->GetData() + (size_t(y) * texture->GetDataWidth() + x) * 4;
}

// The registered callback is a plain function without state of its own, so its count has to live
// at file scope. Zero it before the steps to be counted.
int g_ProbeDataChanged = 0;
void CountProbeDataChanged()
{
    ++g_ProbeDataChanged;
}

// Holds the kit's update thread inside a command until released, so that
// solves pile up in its queue.
struct GIBlockingCommand : Enlighten::BaseCommand
{
    // Both flags belong to the caller and have no default, so they must be set before the command
    // is queued and must outlive its execution. Being pointers, they can be written through from
    // the const Execute.
    std::atomic<bool>* release;
    std::atomic<bool>* entered;
    void Execute(Enlighten::MultithreadCpuWorker&) const override
    {
        // Set before the spin starts, so a caller that sees it knows the thread has taken this
        // command and will take no other until the release.
        entered->store(true);
        while (!release->load())
            std::this_thread::yield();
    }
};
} // namespace

// The GI folder goes in just before the last path component, and a ".scene" ending is dropped. A
// name without that ending is kept whole, and a path without a folder starts at "GI/".
TEST(GIRuntimeModule, DataPathOfAScene)
{
    struct PathCase
    {
        const char *scene, *data;
    } paths[] = {{"x/y/Lake.scene", "x/y/GI/Lake"}, {"a/b/Level1", "a/b/GI/Level1"}, {"Main.scene", "GI/Main"}};
    for (const PathCase& c : paths)
        EXPECT_EQ(GIDataPath(c.scene), c.data) << c.scene;
}

// The count is the usage percentage of the processors, rounded down and then held between 1 and
// the processor count. 16 at 20 % is 3.2 and gives 3; 2 at 25 % is 0.5 and is raised to 1; 4 at
// 250 % would be 10 and is cut to 4. A negative usage also ends at 1.
TEST_F(GIRuntimeTest, WorkerThreadCountFollowsTheCpuUsage)
{
    struct Case
    {
        int32_t processors, usage, threads;
    } cases[] = {{16, 20, 3}, {1, 0, 1}, {4, 250, 4}, {2, 25, 1}, {6, 50, 3}, {4, 100, 4}, {8, -10, 1}};
    for (const Case& c : cases)
    {
        settings->m_RuntimeCPUUsage = c.usage;
        EXPECT_EQ(Manager().ComputeGIWorkerThreadCount(c.processors), c.threads) << c.processors << " at " << c.usage;
    }
    // With no settings in the context the usage can't be read, so the default applies: 12 × 25 /
    // 100 = 3.
    SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(Manager().ComputeGIWorkerThreadCount(12), 3) << "no lightmap settings: usage 25";
}

TEST_F(GIRuntimeTest, ModuleStartsInOrderAndCleansUpInReverse)
{
    ASSERT_FALSE(HasEnlightenRuntimeManager());
    // Taken before the start, as the cleanup callback may already be in the list from an earlier
    // start in the same process. That is why the check below allows either no new entry or one.
    const uint32_t registered = GlobalCallbacks::Get().beforeObjectsDestroyed.GetNumRegistered();
    InitializeEnlightenRuntime(nullptr);
    ASSERT_TRUE(HasEnlightenRuntimeManager());
    EnlightenRuntimeManager* module = GetEnlightenRuntimeManager();
    EXPECT_EQ(GetIEnlighten(), module);
    EXPECT_EQ(module->GetUpdateManager(), nullptr) << "the constructor makes no update manager";
    EXPECT_EQ(module->m_EnvironmentGuid.u64[0], 0u);
    EXPECT_EQ(module->m_EnvironmentGuid.u64[1], 8u);
    EXPECT_TRUE(module->m_RefreshOutputTextures);
    EXPECT_EQ(module->m_WorkerThreadCount, 1);
    EXPECT_NE(Geo::GetInstalledAllocator(), &allocator) << "the module installs its own kit allocator";
    EXPECT_LE(GlobalCallbacks::Get().beforeObjectsDestroyed.GetNumRegistered(), registered + 1);
    EXPECT_EQ(GetPlayerLoopHooks().slots[kLoopHookGIUpdate], &EnlightenRuntimeFrameHook);

    // Engine cleanup invokes list 15 first.
    GlobalCallbacks::Get().beforeObjectsDestroyed.Invoke();
    EXPECT_FALSE(HasEnlightenRuntimeManager());
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().slots[kLoopHookGIUpdate], nullptr);
    // The start replaced the kit allocator with the module's own, so the fixture's is put back
    // before anything else uses the kit.
    Geo::InstallAllocator(&allocator);

    // A second start registers no second cleanup.
    const uint32_t after = GlobalCallbacks::Get().beforeObjectsDestroyed.GetNumRegistered();
    InitializeEnlightenRuntime(nullptr);
    EXPECT_EQ(GlobalCallbacks::Get().beforeObjectsDestroyed.GetNumRegistered(), after);
    // Called directly, as the player loop would call it, while a manager exists.
    EnlightenRuntimeFrameHook(0);
    CleanupEnlightenRuntime();
    EXPECT_FALSE(HasEnlightenRuntimeManager());
    Geo::InstallAllocator(&allocator);
}

TEST_F(GIRuntimeTest, OneSystemSolvesIntoAnUploadedAtlasAndAPublishedTriple)
{
    // The last two arguments place the system's block at texel (2, 4) of the atlas; the loops
    // below look for it there.
    const Hash128 system = AddSystem(1, 0, 2, 4);
    AddAtlas(8, 1, 0);
    Manager().UpdateSceneData(folder);
    ASSERT_NE(Manager().GetUpdateManager(), nullptr);
    ASSERT_EQ(Manager().m_CurrentSystems.Size(), 1u);
    EXPECT_EQ(Manager().m_MaterialRefreshQueue, std::vector<Hash128>{system});
    // With realtime GI on, a synchronisation sets the environment hash to all ones. With it off
    // the hash stays zero, as RealtimeOffLoadsButNeitherQueuesNorUpdates checks.
    EXPECT_EQ(Manager().m_EnvironmentHash.u64[0], ~uint64_t(0));

    SendUniformEnvironment(1.0f, 0.5f, 0.25f);
    // Makes Update finish the solve before it returns. Otherwise the work would still be on the
    // kit's thread while the texels are read below.
    Manager().m_SynchronousUpdate = true;
    Manager().Update();
    EXPECT_EQ(Manager().m_UpdateCount, 1u);
    EXPECT_EQ(Manager().m_OutputUpdateCount, 1);

    SystemAtlasTextures* record = Record(1);
    ASSERT_NE(record, nullptr);
    // The system holds one reference for each of its two solved outputs, slots 0 and 1. The third
    // texture, filled from the system's own texels, adds none.
    EXPECT_EQ(record->referenceCount.load(), 2);
    Texture2D* irradiance = TextureOf(record, 0);
    Texture2D* direction = TextureOf(record, 1);
    Texture2D* rgbx = TextureOf(record, 2);
    ASSERT_NE(irradiance, nullptr);
    ASSERT_NE(direction, nullptr);
    ASSERT_NE(rgbx, nullptr);
    // Slots 0 and 1 carry the same name, so a texture has to be told apart by its slot and not by
    // its name.
    EXPECT_EQ(irradiance->GetName(), std::string("Kavel GI SystemTex RGBM"));
    EXPECT_EQ(direction->GetName(), std::string("Kavel GI SystemTex RGBM"));
    EXPECT_EQ(rgbx->GetName(), std::string("Kavel GI SystemTex Directionality"));
    for (Texture2D* texture : {irradiance, direction, rgbx})
    {
        EXPECT_GE(device.UploadsOf(texture), 1);
        EXPECT_TRUE(texture->IsReadable());
    }

    // Uniform environment, full visibility, no lights, no bounce yet: every
    // texel of the system's 2 × 2 block decodes to the colour (RGBM, linear).
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const uint8_t* texel = TexelOf(irradiance, x, y);
            const bool inside = x >= 2 && x < 4 && y >= 4 && y < 6;
            if (!inside)
            {
                // The four bytes are joined with OR, so the result is zero only if each of them
                // is: the solve must not write past its block.
                EXPECT_EQ(texel[0] | texel[1] | texel[2] | texel[3], 0) << x << "," << y;
                continue;
            }
            // RGBM keeps a shared multiplier in alpha, here with a range of 5. An alpha of 51, for
            // instance, gives 5 × 51 / 255 = 1, so a red of 255 reads as 1.0 and a green of 128 as
            // about 0.502. The tolerance of 0.03 leaves room for the rounding to 8 bits.
            const float scale = 5.0f * texel[3] / 255.0f;
            EXPECT_NEAR(texel[0] / 255.0f * scale, 1.0f, 0.03f);
            EXPECT_NEAR(texel[1] / 255.0f * scale, 0.5f, 0.03f);
            EXPECT_NEAR(texel[2] / 255.0f * scale, 0.25f, 0.03f);
        }
    // The system's RGBX texels sit in texture [2] at its offset.
    const uint32_t expected[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu};
    for (int i = 0; i < 4; ++i)
    {
        uint32_t texel;
        // The index runs along the rows of the block: i = 3 is texel (2 + 1, 4 + 1) = (3, 5). The
        // bytes are copied out because a byte pointer may not simply be read as a 32-bit integer.
        std::memcpy(&texel, TexelOf(rgbx, 2 + i % 2, 4 + i / 2), 4);
        EXPECT_EQ(texel, expected[i]) << i;
    }
    uint32_t outside;
    std::memcpy(&outside, TexelOf(rgbx, 0, 0), 4);
    EXPECT_EQ(outside, 0u);

    const SharedLightmapSettingsData& shared = settings->GetSharedData();
    ASSERT_EQ(shared.dynamicLightmapCount, 1u);
    EXPECT_EQ(shared.dynamicLightmaps[0].color, irradiance->GetTextureID());
    EXPECT_EQ(shared.dynamicLightmaps[0].directional, direction->GetTextureID());
    EXPECT_EQ(shared.dynamicLightmaps[0].normal, rgbx->GetTextureID());
    EXPECT_EQ(Manager().GetSystemAtlasTextures(system, 0), irradiance);
    // Lookups that find nothing don't fail: an unknown system or a slot past the third gives null,
    // and an unknown GUID gives the zero hash.
    EXPECT_EQ(Manager().GetSystemAtlasTextures(GITestHash(9), 0), nullptr);
    EXPECT_EQ(Manager().GetSystemAtlasTextures(system, 3), nullptr);
    EXPECT_EQ(Manager().FindDataHashByGuid(system), system);
    EXPECT_EQ(Manager().FindDataHashByGuid(GITestHash(9)), Hash128{});

    // Destruction takes every system out first, so no record is in use and
    // every texture goes with its record.
    const int32_t ids[3] = {irradiance->GetInstanceID(), direction->GetInstanceID(), rgbx->GetInstanceID()};
    LogCapture log;
    manager.reset();
    EXPECT_FALSE(Has(log, kConsoleError, "Attempting to release atlas texture that is in use. Cannot release texture.\n"));
    for (int32_t id : ids)
        EXPECT_EQ(PPtr<Texture2D>(id).Dereference(), nullptr);
}

TEST_F(GIRuntimeTest, OutputBlockAddressesAndAtlasBounds)
{
    const Hash128 hash = GITestHash(1);
    // The data is loaded straight into the cache, so that output addresses can be asked for
    // without a synchronisation or a solve.
    ASSERT_TRUE(gidata::WriteSystem(folder, hash, gidata::MakeSmallSystem(hash)));
    LoadGIInputWorkspace(Manager().GetDataCache(), folder, hash);
    LoadGIVisibilityData(Manager().GetDataCache(), folder, hash);
    LoadGISystemCore(Manager().GetDataCache(), folder, hash);
    AddAtlas(64, 1, 0);
    struct Case
    {
        int32_t x, y;
        // The block is 2 × 2 texels, so the last position that fits in the 64-wide atlas is 62 (62
        // + 2 = 64), while 63 would end at 65. A negative coordinate is refused on either axis.
        bool fits;
    } cases[] = {{8, 4, true}, {62, 62, true}, {-1, 0, false}, {0, -2, false}, {63, 0, false}, {0, 63, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // The mapping is emptied each time, so the hash leads to this case's position and not to
        // an earlier one.
        Mapping().m_Systems.clear();
        MapSystem(hash, 0, c.x, c.y);
        {
            // Declared in a scope of its own, because its destructor is what returns the
            // references. The count is read only after the scope has closed.
            AtlasedSystem system;
            uint8_t* block0 = static_cast<uint8_t*>(Manager().GetSystemOutputPointer(hash, system, 0));
            uint8_t* block1 = static_cast<uint8_t*>(Manager().GetSystemOutputPointer(hash, system, 1));
            if (!c.fits)
            {
                // A refused position leaves nothing behind: no address, no record on the system
                // and no atlas record created along the way.
                EXPECT_EQ(block0, nullptr);
                EXPECT_EQ(block1, nullptr);
                EXPECT_EQ(system.m_AtlasTextures, nullptr);
                EXPECT_EQ(Record(1), nullptr);
                continue;
            }
            SystemAtlasTextures* record = Record(1);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(system.m_AtlasTextures, record);
            EXPECT_EQ(record->referenceCount.load(), 2);
            // For (8, 4) this is (4 × 64 + 8) × 4 = 1056. For (62, 62) it is (62 × 64 + 62) × 4 =
            // 16120, and the block's last texel then ends at 16384, exactly the end of the atlas.
            const ptrdiff_t offset = (ptrdiff_t(c.y) * 64 + c.x) * 4;
            EXPECT_EQ(block0, TextureOf(record, 0)->GetWritableTextureData()->GetData() + offset);
            EXPECT_EQ(block1, TextureOf(record, 1)->GetWritableTextureData()->GetData() + offset);
            if (c.x == 8)
                EXPECT_EQ(offset, 1056);
            EXPECT_EQ(Manager().GetAtlasRowBytes(hash), 256);
        }
        // The system gave its references back: the record goes on the next frame.
        EXPECT_EQ(Record(1)->referenceCount.load(), 0);
        // A count of zero doesn't free the record by itself. It stays until this call, which takes
        // only records without references.
        Manager().ReleaseUnusedAtlasTextures();
        EXPECT_EQ(Record(1), nullptr);
    }
    EXPECT_EQ(Manager().GetAtlasRowBytes(GITestHash(7)), 0);
}

TEST_F(GIRuntimeTest, AtlasRecordsAreSharedCountedAndReleased)
{
    const Hash128 a = AddSystem(1, 0, 0, 0);
    const Hash128 b = AddSystem(2, 0, 4, 0);
    AddAtlas(8, 1, 0);
    Manager().UpdateSceneData(folder);
    SystemAtlasTextures* record = Record(1);
    ASSERT_NE(record, nullptr);
    // Two systems share the one atlas with two outputs each. The later counts follow the same sum:
    // 6 with a third system, and 2 once only one is left.
    EXPECT_EQ(record->referenceCount.load(), 4);
    ASSERT_EQ(Manager().m_AtlasTextures.size(), 1u);

    // Both systems' RGBX texels reach texture [2] at their offsets.
    uint32_t first, second;
    std::memcpy(&first, TexelOf(TextureOf(record, 2), 0, 0), 4);
    std::memcpy(&second, TexelOf(TextureOf(record, 2), 4, 0), 4);
    EXPECT_EQ(first, 0xff0000ffu);
    EXPECT_EQ(second, 0xff0000ffu);

    // A texture destroyed from outside is made again at the next set-up.
    const int32_t lost = record->textureIds[0];
    DestroySingleObject(TextureOf(record, 0));
    // The new system uses the same atlas at a free position. Setting up its outputs is what makes
    // the manager look at the record's textures again and replace the lost one.
    const Hash128 c = AddSystem(3, 0, 0, 4);
    Manager().UpdateSceneData(folder);
    EXPECT_EQ(record->referenceCount.load(), 6);
    ASSERT_NE(TextureOf(record, 0), nullptr);
    EXPECT_NE(record->textureIds[0], lost);

    RemoveMappedSystem(a);
    RemoveMappedSystem(c);
    Manager().UpdateSceneData(folder);
    // UpdateSceneData takes the removed systems out and so gives back their references; Update
    // then releases records nobody uses. One system still holds this record, so it must stay, at
    // the same address.
    Manager().Update();
    ASSERT_EQ(Record(1), record);
    EXPECT_EQ(record->referenceCount.load(), 2);

    Texture2D* textures[3] = {TextureOf(record, 0), TextureOf(record, 1), TextureOf(record, 2)};
    const int32_t ids[3] = {textures[0]->GetInstanceID(), textures[1]->GetInstanceID(), textures[2]->GetInstanceID()};
    RemoveMappedSystem(b);
    Manager().UpdateSceneData(folder);
    Manager().Update();
    EXPECT_EQ(Record(1), nullptr);
    for (int32_t id : ids)
        EXPECT_EQ(PPtr<Texture2D>(id).Dereference(), nullptr);
}

TEST_F(GIRuntimeTest, RefreshUploadsOnlyDirtySlotsAndCountsFrames)
{
    AddSystem(1, 0, 0, 0);
    AddAtlas(8, 1, 0);
    Manager().UpdateSceneData(folder);
    SystemAtlasTextures* record = Record(1);
    ASSERT_NE(record, nullptr);
    // Clears the flags left by the synchronisation, so the upload counts taken next are a settled
    // starting point and not zero.
    Manager().RefreshOutputTextures();
    EXPECT_EQ(Manager().m_OutputUpdateCount, 1);
    int before[3];
    for (int slot = 0; slot < 3; ++slot)
        before[slot] = device.UploadsOf(TextureOf(record, slot));

    Manager().RefreshOutputTextures();
    EXPECT_EQ(Manager().m_OutputUpdateCount, 1) << "nothing dirty, no count";

    // The flags are set by hand, without a solve, so that exactly two of the three slots have
    // something to upload.
    record->dirty[1].store(1);
    record->dirty[2].store(1);
    // One wait is expected for the record, although two of its slots are uploaded.
    const int waits = device.waitsAfterUploads;
    Manager().RefreshOutputTextures();
    EXPECT_EQ(device.waitsAfterUploads, waits + 1) << "the device has read the record's texels before it unlocks";
    EXPECT_EQ(Manager().m_OutputUpdateCount, 2) << "once per frame however many slots";
    EXPECT_EQ(device.UploadsOf(TextureOf(record, 0)), before[0]);
    EXPECT_EQ(device.UploadsOf(TextureOf(record, 1)), before[1] + 1);
    EXPECT_EQ(device.UploadsOf(TextureOf(record, 2)), before[2] + 1);
    for (int slot = 0; slot < 3; ++slot)
    {
        // The refresh clears the flag of each slot it uploads; if it did not, the same texels
        // would go up again on the next frame.
        EXPECT_EQ(record->dirty[slot].load(), 0);
        EXPECT_TRUE(TextureOf(record, slot)->IsReadable());
        EXPECT_EQ(TextureOf(record, slot)->GetMipmapCount(), 1);
    }
}

TEST_F(GIRuntimeTest, ReleasingARecordInUseKeepsItsTextures)
{
    const Hash128 hash = GITestHash(1);
    MapSystem(hash, 0, 0, 0);
    AddAtlas(8, 1, 0);
    LogCapture log;
    {
        AtlasedSystem system;
        // No system data is loaded here: a mapping entry and its atlas are enough to get an output
        // address and, with it, a reference on the record.
        ASSERT_NE(Manager().GetSystemOutputPointer(hash, system, 0), nullptr);
        // Asks for all records to go, but one with references is refused with an error. The system
        // still holds addresses inside its texture memory, so the record, its textures and the
        // system's pointer must all be left as they were.
        Manager().ReleaseAtlasTextures();
        EXPECT_TRUE(Has(log, kConsoleError, "Attempting to release atlas texture that is in use. Cannot release texture.\n"));
        ASSERT_NE(Record(1), nullptr);
        EXPECT_NE(TextureOf(Record(1), 0), nullptr);
        EXPECT_EQ(system.m_AtlasTextures, Record(1));
        system.m_AtlasTextures->referenceCount.fetch_sub(1); // the second output was never set up
    }
    Manager().ReleaseAtlasTextures();
    EXPECT_TRUE(Manager().m_AtlasTextures.empty());
}

TEST_F(GIRuntimeTest, PublishingFallsBackToBlackAndNamesTheSystem)
{
    Manager().PublishRealtimeLightmaps();
    EXPECT_EQ(settings->GetSharedData().dynamicLightmapCount, 0u);

    // The two hashes differ so that the message shows which goes where: the input hash first, the
    // radiosity hash in the brackets.
    const Hash128 input = GITestHash(5, 0x11), radiosity = GITestHash(6, 0x22);
    Mapping().m_Systems.push_back({0, 0, 0, 0, 0, input, radiosity});
    AddAtlas(8, 1, 0);
    LogCapture log;
    Manager().PublishRealtimeLightmaps();
    EXPECT_TRUE(Has(log, kConsoleWarning,
                    "GI output for inputsystem: " + Hex(input) + " (" + Hex(radiosity) + ") is missing.\n"));
    const SharedLightmapSettingsData& shared = settings->GetSharedData();
    // The atlas keeps its place in the published list although there is no output for it, with all
    // three of its textures replaced by black.
    ASSERT_EQ(shared.dynamicLightmapCount, 1u);
    EXPECT_EQ(shared.dynamicLightmaps[0].color, GetTextureIDOrBlack(nullptr));
    EXPECT_EQ(shared.dynamicLightmaps[0].directional, GetTextureIDOrBlack(nullptr));
    EXPECT_EQ(shared.dynamicLightmaps[0].normal, GetTextureIDOrBlack(nullptr));
}

TEST(GIEntrySet, NormalisesAndHashesLikeHash128Set)
{
    GIEntrySet empty;
    Hash128Set none;
    EXPECT_EQ(empty.GetContentHash(), Hash128{});
    EXPECT_EQ(empty.GetContentHash(), none.GetContentHash());

    const Hash128 a = GITestHash(1), b = GITestHash(2), c = GITestHash(3);
    // Entries are kept sorted by data hash, with one for each hash. They are added here out of
    // order and with c twice, so both rules have to work.
    GIEntrySet set;
    set.Add(c, GITestHash(30));
    set.Add(a, GITestHash(10));
    set.Add(c, GITestHash(31));
    set.Add(b, GITestHash(20));
    ASSERT_EQ(set.Size(), 3u);
    EXPECT_EQ(set[0].dataHash, a);
    EXPECT_EQ(set[1].dataHash, b);
    EXPECT_EQ(set[2].dataHash, c);
    EXPECT_EQ(set[2].guid, GITestHash(30)) << "the first of equal hashes stays";
    // The content hash starts from zero and runs over the data hashes in sorted order, each step
    // taking the two words left by the one before. The GUIDs don't enter into it, and an empty
    // set, with no step to run, keeps the zero hash.
    uint64_t s1 = 0, s2 = 0;
    for (const Hash128& h : {a, b, c})
        SpookyHash128(&h, 16, &s1, &s2);
    EXPECT_EQ(set.GetContentHash().u64[0], s1);
    EXPECT_EQ(set.GetContentHash().u64[1], s2);
    Hash128Set same;
    // The same hashes in another order and with another duplicate must give the same value. This
    // lets a set of wanted hashes be compared with the set of loaded entries by one hash.
    for (const Hash128& h : {b, c, a, a})
        same.Add(h);
    EXPECT_EQ(set.GetContentHash(), same.GetContentHash());

    set.Remove(a);
    // Removing a hash that isn't in the set changes nothing.
    set.Remove(GITestHash(9));
    ASSERT_EQ(set.Size(), 2u);
    EXPECT_EQ(set[0].dataHash, b);
    EXPECT_EQ(set[1].dataHash, c);
}

TEST_F(GIRuntimeTest, SynchronisationLogsFailuresAndRetriesThem)
{
    // 1: no files; 2: visibility of the wrong length; 3 and 4: one kit GUID
    // for two data hashes; 5: a core without output texels.
    const Hash128 missing = GITestHash(1);
    MapSystem(missing, -1, 0, 0);
    const Hash128 badVisibility = GITestHash(2);
    gidata::SystemFiles files = gidata::MakeSmallSystem(badVisibility);
    files.vis = Enlighten::WriteVisibilityData({255, 255, 255});
    ASSERT_TRUE(gidata::WriteSystem(folder, badVisibility, files));
    MapSystem(badVisibility, -1, 0, 0);
    const Hash128 first = AddSystem(3, -1, 0, 0);
    MapSystem(first, -1, 0, 0); // a duplicate entry wants the same system once
    const Hash128 sameGuid = GITestHash(4);
    // The files are stored under one hash but carry the GUID of another system. They load without
    // trouble, and the clash shows only when the kit is given a second system with that GUID.
    ASSERT_TRUE(gidata::WriteSystem(folder, sameGuid, gidata::MakeSmallSystem(first)));
    MapSystem(sameGuid, -1, 0, 0);
    const Hash128 noSpace = GITestHash(5);
    files = gidata::MakeSmallSystem(noSpace);
    // The core is given this system's own GUID, so that only its lack of output texels can make it
    // fail.
    Enlighten::WriterGuid guid{{noSpace.u32[0], noSpace.u32[1], noSpace.u32[2], noSpace.u32[3]}};
    files.rsc = Enlighten::WriteRadSystemCoreBlob(guid, 0, 0, 2, 2, {});
    ASSERT_TRUE(gidata::WriteSystem(folder, noSpace, files));
    MapSystem(noSpace, -1, 0, 0);

    LogCapture log;
    Manager().UpdateSceneData(folder);
    EXPECT_TRUE(Has(log, kConsoleError, "Failed loading Enlighten system data for hash: 0x" + Hex(missing) + "\n"));
    EXPECT_TRUE(Has(log, kConsoleWarning, "Error adding Enlighten system data: " + Hex(missing) + ". RadiosityData is missing.\n"));
    EXPECT_TRUE(Has(log, kConsoleError, "Error adding Enlighten system " + Hex(badVisibility) + ": Failed to allocate system.\n"));
    EXPECT_TRUE(Has(log, kConsoleError, "Error adding Enlighten system " + Hex(sameGuid) + ": Failed to add system to manager.\n"));
    EXPECT_TRUE(Has(log, kConsoleError,
                    "Error adding Enlighten system " + Hex(noSpace) + ": Failed to allocate system solution space.\n"));
    // These four fail later or not at all: their files are read, so the loading error must not
    // name them. Only the system without files gets that error, along with the warning that its
    // data is missing.
    for (const Hash128& loaded : {badVisibility, first, sameGuid, noSpace})
        EXPECT_FALSE(Has(log, kConsoleError, "Failed loading Enlighten system data for hash: 0x" + Hex(loaded) + "\n"));
    ASSERT_EQ(Manager().m_CurrentSystems.Size(), 1u);
    EXPECT_EQ(Manager().m_CurrentSystems[0].dataHash, first);
    EXPECT_EQ(Manager().m_SystemByGuid.size(), 1u);
    // The hash is written as 32 digits without a prefix; the "0x" in the loading error belongs to
    // the message.
    EXPECT_EQ(Hex(missing).size(), 32u);

    // Unchanged sets: nothing is tried again, nothing logged, nothing queued.
    Manager().m_MaterialRefreshQueue.clear();
    log.clear();
    Hash128Set current;
    current.Add(first);
    // The set passed in holds just what is loaded already, so both calls must end without work.
    Manager().SyncSystems(current, true);
    Manager().SyncSystems(current, true);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(Manager().m_MaterialRefreshQueue.empty());

    // The failed solution space left no system behind: mended files are
    // taken on the next changed synchronisation.
    files.rsc = Enlighten::WriteRadSystemCoreBlob(guid, 2, 2, 2, 2, {0, 1, 2, 3});
    ASSERT_TRUE(gidata::WriteSystem(folder, noSpace, files));
    // The cache still holds the core read from the old file. Without this removal the mended file
    // would not be read.
    RemoveGISystem(Manager().GetDataCache(), noSpace);
    Mapping().m_Systems.erase(Mapping().m_Systems.begin()); // drops the missing one: the wanted set changes
    Manager().UpdateSceneData(folder);
    Manager().UpdateSceneData(folder);
    EXPECT_EQ(Manager().m_CurrentSystems.Size(), 2u);
    EXPECT_EQ(Manager().m_SystemByGuid.count(noSpace), 1u);
    // Had the first failure left its GUID in the kit's manager, the second attempt would have been
    // refused as a duplicate.
    EXPECT_FALSE(Has(log, kConsoleError, "Error adding Enlighten system " + Hex(noSpace) + ": Failed to add system to manager.\n"));
}

TEST_F(GIRuntimeTest, ProbeOutputFollowsTheLightProbes)
{
    auto* probes = Make<LightProbes>();
    settings->m_LightProbes = probes;
    // Three kinds of probe set: one known to the light probes and with data, one with data that
    // the light probes don't know, and one they know that has no data. Only the first is added.
    const Hash128 probeSet = GITestHash(40), unknown = GITestHash(41), noData = GITestHash(42);
    probes->GetData().m_Positions.resize_initialized(4, Vector3f(0, 0, 0));
    probes->GetData().m_ProbeSets.push_back({probeSet, 0, 4});
    probes->GetData().m_ProbeSets.push_back({noData, 0, 4});
    ASSERT_TRUE(gidata::WriteProbeSet(folder, probeSet, gidata::MakeProbeSet(probeSet, 4)));
    ASSERT_TRUE(gidata::WriteProbeSet(folder, unknown, gidata::MakeProbeSet(unknown, 4)));
    for (const Hash128& h : {probeSet, unknown, noData})
        Mapping().m_Probesets.push_back(h);

    LogCapture log;
    Manager().UpdateSceneData(folder);
    EXPECT_TRUE(Has(log, kConsoleWarning, "Error adding Enlighten probeset " + Hex(noData) + ": Data not available.\n"));
    for (const LogCapture::Line& line : log.lines())
        EXPECT_EQ(line.text.find(Hex(unknown)), std::string::npos) << "skipped without a message: " << line.text;
    ASSERT_EQ(Manager().GetProbeOutput().size(), 4u);
    // The light probes point at the manager's own array and hold no copy, so a change of its size
    // or the end of the manager must be passed on to them.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &Manager().GetProbeOutput());
    EXPECT_EQ(Manager().m_ProbeSetByGuid.size(), 1u);

    GlobalCallbacks::Get().probeDataChanged.Register(&CountProbeDataChanged);
    g_ProbeDataChanged = 0;
    SendUniformEnvironment(0.5f, 0.25f, 1.0f);
    Manager().m_SynchronousUpdate = true;
    Manager().Update();
    EXPECT_EQ(g_ProbeDataChanged, 1);
    for (const SphericalHarmonicsL2& sh : Manager().GetProbeOutput())
    {
        // Each colour channel has nine coefficients, so 0, 9 and 18 are the first ones of red,
        // green and blue. In a uniform environment they equal the colour itself.
        EXPECT_NEAR(sh.sh[0], 0.5f, 1e-3f);
        EXPECT_NEAR(sh.sh[9], 0.25f, 1e-3f);
        EXPECT_NEAR(sh.sh[18], 1.0f, 1e-3f);
    }
    // Without the output refresh no probe change is looked for.
    Manager().m_RefreshOutputTextures = false;
    Manager().Update();
    EXPECT_EQ(g_ProbeDataChanged, 1);
    Manager().m_RefreshOutputTextures = true;

    // More probes: the output moves (zeroed), the probe sets are added again
    // with the new addresses and write there.
    probes->GetData().m_Positions.resize_initialized(6, Vector3f(0, 0, 0));
    // The set of four now starts at probe 2 of six and so covers 2 to 5. Probes 0 and 1 belong to
    // no added set and stay zero after the solve, while 2 and 5 are the first and last to be
    // written.
    probes->GetData().m_ProbeSets[0].m_Offset = 2;
    g_ProbeDataChanged = 0;
    Manager().UpdateSceneData(folder);
    ASSERT_EQ(Manager().GetProbeOutput().size(), 6u);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &Manager().GetProbeOutput());
    for (const SphericalHarmonicsL2& sh : Manager().GetProbeOutput())
        EXPECT_EQ(sh.sh[0], 0.0f);
    Manager().Update();
    EXPECT_EQ(Manager().GetProbeOutput()[0].sh[0], 0.0f);
    EXPECT_NEAR(Manager().GetProbeOutput()[2].sh[0], 0.5f, 1e-3f);
    EXPECT_NEAR(Manager().GetProbeOutput()[5].sh[18], 1.0f, 1e-3f);
    // The callback list is global and outlives this case, so the counter has to be taken out
    // again.
    GlobalCallbacks::Get().probeDataChanged.Unregister(&CountProbeDataChanged);

    // Destruction detaches the coefficients and gives back every kit block
    // (checked at tear-down).
    manager.reset();
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
}

TEST_F(GIRuntimeTest, RealtimeOffLoadsButNeitherQueuesNorUpdates)
{
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    AddSystem(1, 0, 0, 0);
    AddAtlas(8, 1, 0);
    EnlightenRuntimeManager& gi = Manager();
    // Realtime GI runs if either the scene's setting or this flag is on. Both have to be off to
    // see it stopped, and setting the flag again below is enough to bring the queueing back.
    gi.m_ForceEnabled = false;
    gi.UpdateSceneData(folder);
    EXPECT_EQ(gi.m_CurrentSystems.Size(), 1u);
    EXPECT_EQ(gi.m_MaterialRefreshQueue.size(), 1u) << "an added system is queued as it is added";
    EXPECT_EQ(gi.m_EnvironmentHash, Hash128{});
    // Nothing added: only realtime GI queues every system again.
    gi.m_MaterialRefreshQueue.clear();
    gi.UpdateSceneData(folder);
    EXPECT_TRUE(gi.m_MaterialRefreshQueue.empty());
    gi.m_ForceEnabled = true;
    gi.UpdateSceneData(folder);
    EXPECT_EQ(gi.m_MaterialRefreshQueue.size(), 1u);
    EXPECT_EQ(gi.m_EnvironmentHash.u64[1], ~uint64_t(0));
    gi.m_ForceEnabled = false;
    gi.Update();
    EXPECT_EQ(gi.m_UpdateCount, 0u);

    // A scene without realtime GI data removes everything and publishes no triples.
    settings->GetGISettings().m_EnableRealtimeLightmaps = true;
    Mapping().m_Systems.clear();
    Mapping().m_SystemAtlases.clear();
    gi.UpdateSceneData(std::string());
    EXPECT_EQ(gi.m_CurrentSystems.Size(), 0u);
    EXPECT_TRUE(gi.GetDataCache().systems.empty());
    EXPECT_EQ(settings->GetSharedData().dynamicLightmapCount, 0u);
}

TEST_F(GIRuntimeTest, UpdateRebuildsOnThreadCountChangeAndWaitsOnAFullQueue)
{
    const Hash128 system = AddSystem(1, 0, 0, 0);
    AddAtlas(8, 1, 0);
    // Fixes the processor count so the result doesn't depend on the machine: 25 % of 8 is 2
    // threads, and the later 50 % is 4.
    Manager().m_ProcessorCount = 8;
    settings->m_RuntimeCPUUsage = 25;
    Manager().UpdateSceneData(folder);
    EXPECT_EQ(Manager().m_WorkerThreadCount, 2);
    const RadiosityData* data = FindRadiosityData(Manager().GetDataCache(), system);
    // The address is kept to show that the rebuild makes a new update manager but gives it the
    // data already in the cache. Files read again would put the workspace somewhere else.
    const Enlighten::InputWorkspace* workspace = data->inputWorkspace;

    settings->m_RuntimeCPUUsage = 50;
    Manager().Update();
    EXPECT_EQ(Manager().m_WorkerThreadCount, 4);
    EXPECT_EQ(Manager().m_CurrentSystems.Size(), 1u);
    EXPECT_EQ(FindRadiosityData(Manager().GetDataCache(), system)->inputWorkspace, workspace) << "nothing reloaded";
    EXPECT_EQ(Manager().m_UpdateCount, 1u);

    // Hold the kit's thread: two solves fill its queue, and the next frame
    // does nothing at all.
    std::atomic<bool> release{false}, entered{false};
    GIBlockingCommand block;
    block.release = &release;
    block.entered = &entered;
    Manager().GetUpdateManager()->GetWorker()->EnqueueCommand(block);
    // Waits until the thread is really held. Before that it could still take solves off the queue,
    // and the queue might never fill.
    while (!entered.load())
        std::this_thread::yield();
    while (!Manager().GetUpdateManager()->IsUpdateQueueFull())
        Manager().Update();
    const uint64_t updates = Manager().m_UpdateCount;
    const int32_t outputs = Manager().m_OutputUpdateCount;
    // Set as a marker: any texture refresh would clear it, so finding it still set shows that the
    // frame stopped before that step.
    Record(1)->dirty[0].store(1);
    Manager().Update();
    EXPECT_EQ(Manager().m_UpdateCount, updates);
    EXPECT_EQ(Record(1)->dirty[0].load(), 1) << "no texture work on a full queue";
    EXPECT_EQ(Manager().m_OutputUpdateCount, outputs);
    // Unless synchronous, which solves until every system used its update.
    release.store(true);
    Manager().m_SynchronousUpdate = true;
    Manager().Update();
    EXPECT_GT(Manager().m_UpdateCount, updates);
    EXPECT_EQ(Record(1)->dirty[0].load(), 0);
}

TEST_F(GIRuntimeTest, MaterialRefreshByRenderer)
{
    Mapping().m_Renderers.push_back({PPtr<Object>(1234), Vector4f(1, 1, 0, 0), 0, GITestHash(60)});
    const Hash128 system = GITestHash(1);
    MapSystem(system, 0, 0, 0);
    // The system covers one renderer entry, the one added above, which is how a renderer's id
    // leads to this system's hash.
    Mapping().m_Systems[0].rendererSize = 1;
    // The lookup by renderer id goes through an index, which has to be built again after the
    // renderer list has been changed by hand.
    Mapping().RebuildRendererIndex();
    EXPECT_TRUE(Manager().UpdateRendererMaterials(1234));
    // A system already waiting is still reported as found, but it isn't put in the queue a second
    // time.
    EXPECT_TRUE(Manager().UpdateRendererMaterials(1234));
    EXPECT_EQ(Manager().m_MaterialRefreshQueue, std::vector<Hash128>{system});
    EXPECT_FALSE(Manager().UpdateRendererMaterials(999));
    EXPECT_EQ(Manager().m_MaterialRefreshQueue.size(), 1u);
}

// The data tool's lightmap settings and GI data files together: the written
// mapping names the written system, so its atlas is solved and published.
TEST_F(GIRuntimeTest, DataToolMappingMatchesItsWrittenSystems)
{
    tools::LightmapSettingsSource source;
    const Hash128 hash = GITestHash(7);
    tools::LightmapSettingsSource::System system;
    std::memcpy(system.inputHash.data(), hash.bytes, 16);
    source.systems = {system};
    source.atlasSizes = {4, 4};
    auto* read = Make<LightmapSettings>();
    ASSERT_FALSE(ReadAgainstStoredTree(tools::LightmapSettingsObject(source), 0,
                                       [&](ConvertingBinaryReader& r) { read->TransferReadConverting(r); }));
    // The context and the fixture's pointer are changed together, so that the manager and the
    // checks below work on the same settings object.
    SetManagerInContext(ManagerContext::kLightmapSettings, read);
    settings = read;
    ASSERT_EQ(Mapping().m_Systems.size(), 1u);
    EXPECT_EQ(Mapping().m_Systems[0].radiositySystemHash, hash);
    ASSERT_EQ(Mapping().m_SystemAtlases.size(), 2u);
    // Both atlases have the same size, so only their hashes can tell them apart.
    EXPECT_NE(Mapping().m_SystemAtlases[0].atlasHash, Mapping().m_SystemAtlases[1].atlasHash);
    ASSERT_TRUE(gidata::WriteSystem(folder, hash, gidata::MakeSmallSystem(hash)));

    LogCapture log;
    Manager().UpdateSceneData(folder);
    ASSERT_EQ(Manager().m_CurrentSystems.Size(), 1u);
    SendUniformEnvironment(0.5f, 0.5f, 0.5f);
    Manager().m_SynchronousUpdate = true;
    Manager().Update();
    Texture2D* irradiance = Manager().GetSystemAtlasTextures(hash, 0);
    ASSERT_NE(irradiance, nullptr);
    const uint8_t* texel = TexelOf(irradiance, 0, 0);
    // The same RGBM decoding as for the single system: the channel times 5 times alpha, each as a
    // fraction of 255.
    EXPECT_NEAR(texel[0] / 255.0f * 5.0f * texel[3] / 255.0f, 0.5f, 0.03f);
    Manager().PublishRealtimeLightmaps();
    ASSERT_EQ(read->GetSharedData().dynamicLightmapCount, 2u);
    EXPECT_EQ(read->GetSharedData().dynamicLightmaps[0].color, irradiance->GetTextureID());
    // The second atlas has no system of its own.
    EXPECT_EQ(read->GetSharedData().dynamicLightmaps[1].color, irradiance->GetTextureID());
}

// A scene of the build list reads its GI data beside the list's path; one
// outside the list beside its own.
TEST_F(GIRuntimeTest, SceneLoadedReadsFromTheBuildListOrTheScenePath)
{
    // The class has to be registered before an object of it can be made below.
    RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    auto* build = Make<BuildSettings>();
    build->scenes = {root + "/Levels/Lake.scene"};
    SetManagerInContext(ManagerContext::kBuildSettings, build);
    const Hash128 lake = GITestHash(1), sea = GITestHash(2);
    ASSERT_TRUE(gidata::WriteSystem(root + "/Levels/GI/Lake", lake, gidata::MakeSmallSystem(lake)));
    ASSERT_TRUE(gidata::WriteSystem(root + "/Out/GI/Sea", sea, gidata::MakeSmallSystem(sea)));

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // The scene's own path points to a folder without data, and only its build index 0 leads to
    // the Levels folder. Finding the system therefore proves that the list's path is used.
    RuntimeScene* listed = scenes.CreateScene((root + "/Elsewhere/Other.scene").c_str(), "Other", 0);
    // An index of -1 means the scene isn't in the build list, so its own path decides where the
    // data is read.
    RuntimeScene* outside = scenes.CreateScene((root + "/Out/Sea.scene").c_str(), "Sea", -1);
    MapSystem(lake, -1, 0, 0);
    Manager().SceneLoaded(listed->GetHandle());
    EXPECT_EQ(Manager().m_SystemByGuid.count(lake), 1u);
    // The first system stays in the mapping, so the second load adds to it. It remains loaded
    // although the second scene's folder has no files for it, which gives two systems at the end.
    MapSystem(sea, -1, 0, 0);
    Manager().SceneLoaded(outside->GetHandle());
    EXPECT_EQ(Manager().m_SystemByGuid.count(sea), 1u);
    EXPECT_EQ(Manager().m_CurrentSystems.Size(), 2u);
    // The scene manager and the manager context outlive this case, so the scenes and the build
    // settings are taken out again.
    scenes.DestroyScene(listed);
    scenes.DestroyScene(outside);
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
}
