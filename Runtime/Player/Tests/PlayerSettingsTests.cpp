/*
 * Checks the PlayerSettings object from construction through storing, loading and repair to the
 * effects it has on global state. Stream tests write an object to bytes and read it into another
 * one, either directly or through a type tree that describes an older layout. Other tests set
 * fields by hand and call the step that uses them: the consistency check, the awake after loading,
 * or one of the queries. Cursor calls are caught by a replacement function, and the fixture
 * destroys the objects and resets the global functions after each test.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Tests/NullGfxDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Holds the texture's ID and the hotspot as they were at the time of the call, so later changes to
// the settings don't alter the record.
struct CursorCall
{
    InstanceID texture;
    float x, y;
};
std::vector<CursorCall>& CursorCalls()
{
    static std::vector<CursorCall> calls;
    return calls;
}

// An older stored form: version 7 data that used the old names of two fields
// and had no stack-trace table.
struct OldPlayerSettings
{
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(7);
        transfer.Transfer(orientation, "defaultScreenOrientation");
        transfer.Transfer(webWidth, "defaultWebScreenWidth");
        transfer.Transfer(bundle, "iPhoneBundleIdentifier");
        transfer.Transfer(hardwareStatistics, "enableHWStatistics");
        // The bool before this takes one byte. Aligning here puts the following integer on a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(mac, "macFullscreenMode");
    }
    int32_t orientation = 2;
    int32_t webWidth = 640;
    std::string bundle = "com.old.game";
    bool hardwareStatistics = false;
    int32_t mac = 0;
};

// Registers the classes the settings need, catches cursor calls and keeps a list of the objects
// made, which TearDown destroys. An object produced outside Make has to be added to `made` by
// hand.
class PlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CursorCalls().clear();
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                               &PlayerSettings::PostInitializeClass, nullptr);
        RegisterClassCallbacks(TestGameObject::kClassID, &TestGameObject::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        SetDefaultCursorFunction([](Object& texture, const Vector2f& hotspot)
                                 { CursorCalls().push_back({texture.GetInstanceID(), hotspot.x, hotspot.y}); });
    }
    void TearDown() override
    {
        // The objects go before CleanupAllClasses, while their classes are still registered.
        for (Object* object : made)
            DestroySingleObject(object);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetDefaultCursorFunction(nullptr);
        SetSRGBSupportFunction(nullptr);
        Object::CleanupAllClasses();
    }

    // With `reset` false the object stays as construction left it, with an empty bundle identifier
    // and no stack-trace entries. Tests use that form as the target of a read, where a default
    // value could hide a field that was never read.
    PlayerSettings* Make(bool reset = true)
    {
        auto* settings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
        made.push_back(settings);
        if (reset)
            settings->ResetToDefaults();
        return settings;
    }

    RuntimeForTest m_Runtime;
    std::vector<Object*> made;
};

TEST_F(PlayerSettingsTest, ConstructionAndDefaults)
{
    PlayerSettings* raw = Make(false);
    EXPECT_TRUE(raw->m_StackTraceTypes.empty());
    EXPECT_TRUE(raw->bundleIdentifier.empty());
    for (bool flag : raw->m_SupportedAspectRatios)
        EXPECT_TRUE(flag);

    // Reset keeps existing stack-trace entries and fills up with 1.
    raw->m_StackTraceTypes = {2, 0};
    // Existing entries are kept even when they differ from the default: {2, 0} grows to {2, 0, 1,
    // 1, 1, 1}.
    raw->ResetToDefaults();
    EXPECT_EQ(raw->m_StackTraceTypes, (std::vector<int32_t>{2, 0, 1, 1, 1, 1}));

    const PlayerSettings& s = *Make();
    EXPECT_EQ(s.m_StackTraceTypes, std::vector<int32_t>(6, 1));
    EXPECT_EQ(s.defaultScreenOrientation, 4);
    EXPECT_EQ(s.targetDevice, 2);
    EXPECT_EQ(s.accelerometerFrequency, 60);
    EXPECT_EQ(s.defaultScreenWidth, 1024);
    EXPECT_EQ(s.defaultScreenHeightWeb, 600);
    EXPECT_EQ(s.m_RenderingPath, 1);
    EXPECT_EQ(s.GetMobileRenderingPath(), 1);
    EXPECT_EQ(s.m_ActiveColorSpace, 0);
    EXPECT_EQ(s.iosShowActivityIndicatorOnLoading, -1);
    EXPECT_EQ(s.macFullscreenMode, 2);
    EXPECT_EQ(s.xboxOneLoggingLevel, 1);
    EXPECT_EQ(s.wiiUGamePadMSAA, 1);
    EXPECT_TRUE(s.m_MTRendering && s.useOSAutorotation && s.n3dsEnableSharedListOpt && s.wiiUAllowScreenCapture);
    EXPECT_TRUE(s.GetSubmitAnalytics());
    EXPECT_FALSE(s.disableDepthAndStencilBuffers);
    EXPECT_EQ(s.bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(s.bundleVersion, "1.0");
}

// Fixes the number of stored fields and the place of several of them. The position matters for a
// plain read and the name for a converting one, so a field that is added, moved or renamed needs a
// matching change here and some thought about data already stored.
TEST_F(PlayerSettingsTest, TypeTreeNamesTheNinetyThreeFieldsInOrder)
{
    PlayerSettings* settings = Make();
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*settings);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    EXPECT_EQ(root->m_Version, 8);
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
        names.push_back(child.Name());
    ASSERT_EQ(names.size(), 93u);
    EXPECT_EQ(names[0], "productGUID");
    EXPECT_EQ(names[37], "Override IPod Music");
    EXPECT_EQ(names[38], "Prepare IOS For Recording");
    EXPECT_EQ(names[53], "macFullscreenMode");
    EXPECT_EQ(names[81], "m_SupportedAspectRatios");
    EXPECT_EQ(names[92], "cloudEnabled");

    EXPECT_STREQ(FindChild(root, "productGUID").Type(), "GUID");
    EXPECT_STREQ(FindChild(root, "productGUID").Children().Next().Name(), "data[1]");
    EXPECT_STREQ(FindChild(root, "defaultCursor").Type(), "PPtr<Texture2D>");
    EXPECT_STREQ(FindChild(root, "ps3SplashScreen").Type(), "PPtr<Texture2D>");
    EXPECT_EQ(FindChild(root, "cursorHotspot")->m_MetaFlag & 0x200000u, 0x200000u);
    // One flag field carries the align mark and the other doesn't, so padding is not added after
    // every bool. Changing the mark would shift the fields that follow it in the stream.
    EXPECT_EQ(FindChild(root, "AndroidProfiler")->m_MetaFlag & kMetaAlignAfter, kMetaAlignAfter);
    EXPECT_EQ(FindChild(root, "captureSingleScreen")->m_MetaFlag & kMetaAlignAfter, 0u);
    std::vector<std::string> ratios;
    for (TypeTreeIterator child = FindChild(root, "m_SupportedAspectRatios").Children(); child; child = child.Next())
        ratios.push_back(child.Name());
    EXPECT_EQ(ratios, (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
}

// Looks at the raw offsets first and then reads whole objects back. The offsets pin down the start
// of the stream, which a round trip can't do, since a writer and reader that share a mistake still
// agree with each other.
TEST_F(PlayerSettingsTest, StreamLayoutAndRoundTrips)
{
    PlayerSettings* settings = Make();
    settings->productGUID[0] = 0x11223344u;
    const Bytes bytes = StoreObject(*settings).Bytes();
    // The last word examined starts at byte 32 and is four bytes long, so the stream needs at
    // least 36.
    ASSERT_GE(bytes.size(), 36u);
    // Copies the four bytes out instead of casting the pointer, so the offset needs no particular
    // alignment.
    auto word = [&](size_t at)
    {
        int32_t value;
        std::memcpy(&value, &bytes[at], 4);
        return value;
    };
    // GUID, AndroidProfiler padded, orientation, target device, on-demand padded, frequency.
    EXPECT_EQ(word(0), 0x11223344);
    // The GUID fills bytes 0 to 15 and AndroidProfiler byte 16, padded up to 20. Orientation and
    // target device follow at 20 and 24, and the on-demand flag at 28 is padded up to 32, where
    // the frequency starts.
    EXPECT_EQ(word(20), 4);
    EXPECT_EQ(word(24), 2);
    EXPECT_EQ(word(32), 60);

    // Most of these values differ from the defaults, and the target of the read is not reset, so a
    // field that the read skips shows up as a mismatch.
    settings->companyName = "Company";
    settings->m_StackTraceTypes = {0, 1, 2, 0, 1, 2};
    settings->m_SupportedAspectRatios[0] = false;
    settings->m_SupportedAspectRatios[4] = false;
    settings->cloudProjectId = "cloud";
    settings->gpuSkinning = true;
    settings->xboxSpeechDB = 0xDEADBEEFu;
    // Runs the same round trip in native and in swapped byte order. The flags must be equal on
    // both sides, because the reader is told the byte order and doesn't find it in the data.
    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        SCOPED_TRACE(flags);
        const StoredBytes stored = StoreObject(*settings, flags);
        PlayerSettings* copy = Make(false);
        // The read has to use up the stream exactly; a smaller or larger count would mean that
        // writer and reader disagree about some field or its padding.
        EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        EXPECT_EQ(copy->productGUID[0], 0x11223344u);
        EXPECT_EQ(copy->companyName, "Company");
        EXPECT_EQ(copy->m_StackTraceTypes, settings->m_StackTraceTypes);
        EXPECT_FALSE(copy->m_SupportedAspectRatios[0]);
        EXPECT_TRUE(copy->m_SupportedAspectRatios[1]);
        EXPECT_FALSE(copy->m_SupportedAspectRatios[4]);
        EXPECT_EQ(copy->bundleIdentifier, "com.Company.ProductName");
        EXPECT_EQ(copy->cloudProjectId, "cloud");
        EXPECT_TRUE(copy->gpuSkinning);
        EXPECT_EQ(copy->xboxSpeechDB, 0xDEADBEEFu);
        EXPECT_EQ(copy->accelerometerFrequency, 60);
    }
}

// Writing changes the object: the stream gets the 0 that was found and the field is then held as
// 1. Reading applies the same rule, so a stored 0 also arrives as 1.
TEST_F(PlayerSettingsTest, MacFullscreenZeroIsWrittenAsFoundAndHeldAsOne)
{
    PlayerSettings* zero = Make();
    PlayerSettings* one = Make();
    zero->macFullscreenMode = 0;
    one->macFullscreenMode = 1;
    const StoredBytes storedZero = StoreObject(*zero);
    EXPECT_EQ(zero->macFullscreenMode, 1);
    // The two streams differ exactly because the zero was stored.
    EXPECT_NE(storedZero.Bytes(), StoreObject(*one).Bytes());

    // Starts from the default of 2, so the 1 checked below must come from the stored 0.
    PlayerSettings* read = Make();
    ReadObject(*read, storedZero);
    EXPECT_EQ(read->macFullscreenMode, 1);
}

TEST_F(PlayerSettingsTest, ConsistencyCheckRepairsOutOfRangeValues)
{
    struct Case
    {
        int32_t renderingPath, colorSpace;
        std::vector<int32_t> stackTraces;
        int32_t expectedPath, expectedColorSpace;
        std::vector<int32_t> expectedTraces;
    };
    // The rendering path is held within 0 to 3 and the colour space within 0 to 1: 7 becomes 3, -1
    // becomes 0, -2 becomes 0 and 5 becomes 1. The stack-trace list always ends with six entries:
    // eight are cut after the sixth, and four are filled up with 1. The last case shows that
    // values already in range stay as they are.
    const Case cases[] = {
        {7, -2, {2, 2, 2, 2, 2, 2, 0, 0}, 3, 0, {2, 2, 2, 2, 2, 2}},
        {-1, 5, {0, 2, 0, 2}, 0, 1, {0, 2, 0, 2, 1, 1}},
        {2, 1, {}, 2, 1, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        PlayerSettings* s = Make();
        s->m_RenderingPath = c.renderingPath;
        s->m_ActiveColorSpace = c.colorSpace;
        s->m_StackTraceTypes = c.stackTraces;
        s->CheckConsistency();
        EXPECT_EQ(s->m_RenderingPath, c.expectedPath);
        EXPECT_EQ(s->m_ActiveColorSpace, c.expectedColorSpace);
        EXPECT_EQ(s->m_StackTraceTypes, c.expectedTraces);
    }
}

TEST_F(PlayerSettingsTest, ConvertingReadFindsRenamedFieldsAndKeepsDefaults)
{
    PlayerSettings::InitializeClass();
    OldPlayerSettings old;
    // The old form is used twice, once to write the bytes and once to build the tree that
    // describes them. A converting read needs both, since it finds fields by the names in the
    // tree.
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(old, "Base"); });
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.Transfer(old, "Base");

    // Reset to defaults on purpose: fields that the old data lacks, such as the accelerometer
    // frequency, must still hold their defaults after the read.
    PlayerSettings* s = Make();
    ReadObjectConverting(*s, tree, bytes);
    // The check comes before the awake, because the awake passes the stack-trace types on to the
    // global table and should find all six of them in place.
    s->CheckConsistency();
    s->AwakeAfterLoad(1);
    EXPECT_EQ(s->defaultScreenOrientation, 2);
    EXPECT_EQ(s->defaultScreenWidthWeb, 640);
    EXPECT_EQ(s->bundleIdentifier, "com.old.game");
    EXPECT_FALSE(s->GetSubmitAnalytics());
    // The old data stored 0 here, which the read turns into 1.
    EXPECT_EQ(s->macFullscreenMode, 1);
    EXPECT_EQ(s->accelerometerFrequency, 60);
    EXPECT_EQ(s->m_StackTraceTypes, std::vector<int32_t>(6, 1));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), 1);
}

TEST_F(PlayerSettingsTest, AwakeAppliesStackTraceTypes)
{
    PlayerSettings* s = Make();
    // Neighbouring entries differ and none of the first three values repeat, so an index that is
    // off by one would be noticed.
    s->m_StackTraceTypes = {0, 2, 1, 0, 2, 1};
    s->AwakeAfterLoad(0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), s->m_StackTraceTypes[static_cast<size_t>(i)]) << i;
}

TEST_F(PlayerSettingsTest, AutorotationFlagsByOrientation)
{
    PlayerSettings* s = Make();
    // The flags alternate, so mixing up two neighbouring orientations gives a wrong answer. The
    // numbers run from 0 to 3 in the order portrait, upside down, landscape right, landscape left.
    s->allowedAutorotateToPortrait = true;
    s->allowedAutorotateToPortraitUpsideDown = false;
    s->allowedAutorotateToLandscapeRight = true;
    s->allowedAutorotateToLandscapeLeft = false;
    LogCapture log;
    const struct
    {
        int32_t orientation;
        bool expected;
        bool error;
    } cases[] = {{0, true, false}, {1, false, false}, {2, true, false}, {3, false, false},
                 {4, false, true},  {-1, false, true}};
    for (const auto& c : cases)
    {
        // Cleared for each case, or the error logged for 4 would still be found when later cases
        // look for theirs.
        log.clear();
        EXPECT_EQ(s->GetAutorotationAllowed(c.orientation), c.expected) << c.orientation;
        EXPECT_EQ(log.Contains("orientation out of range", kConsoleError), c.error) << c.orientation;
    }
}

TEST_F(PlayerSettingsTest, ColourSpaceFollowsSRGBSupportAndIsCached)
{
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(GetCachedActiveColorSpace(), -1);

    PlayerSettings* s = Make();
    s->m_ActiveColorSpace = 1;
    SetManagerInContext(ManagerContext::kPlayerSettings, s);
    EXPECT_EQ(GetPlayerSettingsPtr(), s);
    const struct
    {
        // The settings ask for colour space 1 throughout. They get it only when a support function
        // is present and returns true; a missing function counts as no support and gives 0.
        SRGBSupportFunction srgb;
        int32_t expected;
    } cases[] = {{nullptr, 0}, {[] { return false; }, 0}, {[] { return true; }, 1}};
    for (const auto& c : cases)
    {
        SetSRGBSupportFunction(c.srgb);
        EXPECT_EQ(s->GetDesiredColorSpace(), c.expected);
        EXPECT_EQ(GetActiveColorSpace(), c.expected);
        EXPECT_EQ(GetCachedActiveColorSpace(), c.expected);
    }

    // Without settings the query gives -1 and leaves the cache alone.
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
    // The 1 is left from the last case above, so that case has to stay the one with sRGB support.
    EXPECT_EQ(GetCachedActiveColorSpace(), 1);
}

// Applying the cursor needs a texture as well as the right moment. The first PostInitializeClass
// finds no texture and does nothing, and the second finds one and makes the single recorded call.
TEST_F(PlayerSettingsTest, DefaultCursorAppliedAfterGraphicsStartOnlyWithATexture)
{
    PlayerSettings* s = Make();
    SetManagerInContext(ManagerContext::kPlayerSettings, s);
    s->cursorHotspot = Vector2f{3.0f, 4.0f};
    PlayerSettings::PostInitializeClass();
    EXPECT_TRUE(CursorCalls().empty());

    Object* texture = Object::Produce(TestGameObject::kClassID);
    // This object doesn't come from Make, so it is listed here for TearDown to destroy.
    made.push_back(texture);
    s->defaultCursor = PPtr<Object>(texture);
    // No graphics device exists here, so loading does not apply it.
    s->AwakeAfterLoad(1);
    EXPECT_TRUE(CursorCalls().empty());
    PlayerSettings::PostInitializeClass();
    ASSERT_EQ(CursorCalls().size(), 1u);
    EXPECT_EQ(CursorCalls()[0].texture, texture->GetInstanceID());
    EXPECT_EQ(CursorCalls()[0].x, 3.0f);
    EXPECT_EQ(CursorCalls()[0].y, 4.0f);
}

// Only its existence matters to the settings.
using ExistingDevice = NullGfxDevice;

// Runs the awake once for each of the five modes on the same settings and checks the total, so two
// of them apply the cursor and three don't.
TEST_F(PlayerSettingsTest, LoadingWithADeviceAppliesTheCursorInModesOneAndTwo)
{
    ExistingDevice device;
    SetShaderWarmUpDevice(&device);
    PlayerSettings* s = Make();
    Object* texture = Object::Produce(TestGameObject::kClassID);
    made.push_back(texture);
    s->defaultCursor = PPtr<Object>(texture);
    for (int32_t mode : {0, 1, 2, 3, 4})
        s->AwakeAfterLoad(mode);
    EXPECT_EQ(CursorCalls().size(), 2u);
    // The device is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    SetShaderWarmUpDevice(nullptr);
}

// Every reference is handed to the remap, in field order; the other fields
// are left as they are.
class RecordingRemap : public GenerateIDFunctor
{
public:
    // The returned ID is always 1000 above the one passed in, so a replaced reference is easy to
    // tell from one that was left alone: 2 becomes 1002 and 10 becomes 1010.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> seen;
};

// The distinct IDs are assigned in the order in which the fields are stored, so the list of seen
// IDs shows both a missed reference and a wrong order. The elements of the preload list are
// visited one by one.
TEST_F(PlayerSettingsTest, RemapVisitsEveryReference)
{
    PlayerSettings* s = Make();
    s->defaultCursor = PPtr<Object>(2);
    s->m_VirtualRealitySplashScreen = PPtr<Object>(4);
    s->ps3SplashScreen = PPtr<Object>(6);
    s->preloadedAssets = {PPtr<Object>(8), PPtr<Object>(10)};
    s->macFullscreenMode = 0;
    RecordingRemap ids;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&ids);
    s->TransferRemapPointers(remap);
    EXPECT_EQ(ids.seen, (std::vector<InstanceID>{2, 4, 6, 8, 10}));
    EXPECT_EQ(s->defaultCursor.GetInstanceID(), 1002);
    EXPECT_EQ(s->preloadedAssets[1].GetInstanceID(), 1010);
    // The remap runs the rule for a zero fullscreen mode too, so this field changes from 0 to 1
    // although it is not a reference.
    EXPECT_EQ(s->macFullscreenMode, 1);
    EXPECT_EQ(s->bundleIdentifier, "com.Company.ProductName");
}

// Recording decides first: with it on, the mode is 4 whatever the music switch says. With it off,
// the music switch chooses between 1 and 2.
TEST_F(PlayerSettingsTest, AudioSessionModeFromTheTwoSwitches)
{
    PlayerSettings* s = Make();
    const struct
    {
        bool record, overrideMusic;
        int32_t mode;
    } cases[] = {{false, false, 1}, {false, true, 2}, {true, false, 4}, {true, true, 4}};
    for (const auto& c : cases)
    {
        s->prepareIOSForRecording = c.record;
        s->overrideIPodMusic = c.overrideMusic;
        EXPECT_EQ(s->GetAudioSessionMode(), c.mode);
    }
}
} // namespace
