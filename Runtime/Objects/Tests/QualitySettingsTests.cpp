/*
 * Checks how a QualitySettings manager builds its default levels, repairs stored values, chooses a
 * level and applies it. The fixture installs a map-backed preference store and callbacks that
 * append text to one shared list, so a test can compare exactly what was pushed and in what order.
 * Older stored data comes from small stand-alone structs that write a chosen layout version; the
 * same struct also yields the type tree through which the bytes are converted. Loading follows one
 * path: defaults, read, consistency check, wake.
 */
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Tests/MapPreferenceStore.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"

#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the level pushed to the texture module and the LOD manager.
std::vector<std::string>& Pushed()
{
    // One list for the whole process, because the recording lambdas capture nothing and need to
    // reach it without the fixture. It outlives each test, so SetUp clears it, and tests clear it
    // again just before the call whose pushes they compare.
    static std::vector<std::string> pushed;
    return pushed;
}

// An older layout of one level: version 1 had a bool "syncToVBL". One
// stored list has one layout, so the version is the type's.
struct StoredLevel
{
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(s_Version);
        transfer.Transfer(name, "name");
        transfer.Transfer(shadowCascades, "shadowCascades");
        // Only version 1 data holds the bool. Align pads after its single byte, so that the float
        // behind it starts on an aligned offset.
        if (s_Version == 1)
        {
            transfer.Transfer(syncToVBL, "syncToVBL");
            transfer.Align();
        }
        transfer.Transfer(lodBias, "lodBias");
    }

    // Shared by all stored levels and not reset by the fixture. A test that sets it to 1 has to
    // put it back to 2 before it stores levels in the newer layout.
    static inline int32_t s_Version = 2;
    std::string name;
    int32_t shadowCascades = 2;
    bool syncToVBL = false;
    float lodBias = 1.0f;
};

// Older layouts of the manager: version 4 kept default levels per platform,
// version 3 and before the six levels as named fields.
struct StoredQuality
{
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // The two conditions overlap at version 4, which writes the list and the per-platform
        // defaults. Version 5 writes only the list and its index; versions 3 and 2 write only the
        // defaults and the named levels.
        if (version >= 4)
        {
            transfer.Transfer(currentQuality, "m_CurrentQuality");
            transfer.Transfer(levels, "m_QualitySettings");
        }
        if (version <= 4)
        {
            transfer.Transfer(mobileQuality, "m_DefaultMobileQuality");
            transfer.Transfer(editorQuality, "m_EditorQuality");
        }
        // The version test sits in the loop condition, so from version 4 on the body never runs.
        // The pair's first member becomes the field name: {"Good", level} is stored as a field
        // called Good, and a level left out of the vector is absent from the data.
        for (size_t i = 0; version <= 3 && i < namedLevels.size(); ++i)
            transfer.Transfer(namedLevels[i].second, namedLevels[i].first.c_str());
        transfer.Transfer(strippedMaximumLOD, "m_StrippedMaximumLODLevel");
    }

    // Version 4 unless a test says otherwise; tests of the current layout set 5.
    int32_t version = 4;
    int32_t currentQuality = 0;
    std::vector<StoredLevel> levels;
    int32_t mobileQuality = 2;
    int32_t editorQuality = 0;
    std::vector<std::pair<std::string, StoredLevel>> namedLevels;
    int32_t strippedMaximumLOD = 0;
};

class QualitySettingsTest : public ::testing::Test
{
protected:
    // Classes are registered before the manager is produced, since Produce finds the class by its
    // ID. The manager is then put in the context, which is what makes GetQualitySettings() return
    // this object.
    void SetUp() override
    {
        Pushed().clear();
        SetPreferenceStore(&preferences);
        QualitySettingsTargets targets;
        targets.setGlobalAnisoMode = [](int32_t mode) { Pushed().push_back("aniso " + std::to_string(mode)); };
        targets.setMasterTextureLimit = [](int32_t limit, bool reload)
        { Pushed().push_back("limit " + std::to_string(limit) + (reload ? " reload" : "")); };
        targets.setLODValues = [](float bias, int32_t maximum)
        { Pushed().push_back("lod " + std::to_string(bias) + " " + std::to_string(maximum)); };
        SetQualitySettingsTargets(targets);
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {QualitySettings::kClassID, &QualitySettings::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        quality = Make();
        quality->ResetToDefaults();
        SetManagerInContext(ManagerContext::kQualitySettings, quality);
    }
    // The manager goes before its class is cleaned up. The preference store is a member of the
    // fixture and was installed by address, so it is uninstalled here, before the member is
    // destroyed.
    void TearDown() override
    {
        DestroySingleObject(quality);
        Object::CleanupAllClasses();
        SetQualitySettingsTargets(QualitySettingsTargets());
        SetPreferenceStore(nullptr);
    }

    // The caller owns the result and ends it with DestroySingleObject; TearDown destroys only the
    // fixture's own manager.
    static QualitySettings* Make() { return static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID)); }
    // A manager loaded from the stored form: read, made consistent, woken.
    template <class ReadFunction> QualitySettings* Load(ReadFunction read)
    {
        QualitySettings* loaded = Make();
        // Defaults come first because a read changes only what the stored data covers. The
        // conversion of named levels depends on this: with only "Good" stored, level 4 still has
        // its standard lodBias of 1.5.
        loaded->ResetToDefaults();
        read(*loaded);
        // Waking pushes the chosen level's values to the targets, so the data is made consistent
        // before that.
        loaded->CheckConsistency();
        loaded->AwakeAfterLoad(1);
        return loaded;
    }
    QualitySettings* LoadOld(StoredQuality& stored)
    {
        // One object produces both the bytes and the tree, so both take the same version branches
        // and describe the same layout. Changing the object or StoredLevel::s_Version between the
        // two steps would make the tree misread the bytes.
        const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); });
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.Transfer(stored, "Base");
        return Load([&](QualitySettings& q) { ReadObjectConverting(q, tree, bytes); });
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    RuntimeForTest m_Runtime;
    MapPreferenceStore preferences;
    QualitySettings* quality = nullptr;
};

TEST_F(QualitySettingsTest, TheDefaultLevelsRunFromFastestToFantastic)
{
    EXPECT_EQ(&GetQualitySettings(), quality);
    EXPECT_EQ(quality->GetCurrentIndex(), 5);
    // One row per level, in index order. Fields that are the same in all six levels are checked
    // against constants in the loop instead of having a column.
    struct Expected
    {
        const char* name;
        int32_t pixelLights, shadows, cascades;
        float shadowDistance;
        int32_t blendWeights, textureQuality, aniso, antiAliasing;
        bool softParticles, softVegetation;
        int32_t vSync;
        float lodBias;
        int32_t raycastBudget;
    };
    const Expected expected[] = {
        {"Fastest", 0, 0, 1, 15, 1, 1, 0, 0, false, false, 0, 0.3f, 4},
        {"Fast", 0, 0, 1, 20, 2, 0, 0, 0, false, false, 0, 0.4f, 16},
        {"Simple", 1, 1, 1, 20, 2, 0, 1, 0, false, false, 1, 0.7f, 64},
        {"Good", 2, 2, 2, 40, 2, 0, 1, 0, false, true, 1, 1.0f, 256},
        {"Beautiful", 3, 2, 2, 70, 4, 0, 2, 2, true, true, 1, 1.5f, 1024},
        {"Fantastic", 4, 2, 4, 150, 4, 0, 2, 2, true, true, 1, 2.0f, 4096},
    };
    const std::vector<QualitySetting>& levels = quality->GetQualitySettings();
    ASSERT_EQ(levels.size(), 6u);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const QualitySetting& l = levels[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(l.name, e.name);
        EXPECT_EQ(l.pixelLightCount, e.pixelLights);
        EXPECT_EQ(l.shadows, e.shadows);
        EXPECT_EQ(l.shadowCascades, e.cascades);
        EXPECT_EQ(l.shadowDistance, e.shadowDistance);
        EXPECT_EQ(l.blendWeights, e.blendWeights);
        EXPECT_EQ(l.textureQuality, e.textureQuality);
        EXPECT_EQ(l.anisotropicTextures, e.aniso);
        EXPECT_EQ(l.antiAliasing, e.antiAliasing);
        EXPECT_EQ(l.softParticles, e.softParticles);
        EXPECT_EQ(l.softVegetation, e.softVegetation);
        // The softVegetation column also serves for reflection probes and billboards: all three
        // are off in levels 0 to 2 and on from "Good" upwards.
        EXPECT_EQ(l.realtimeReflectionProbes, e.softVegetation);
        EXPECT_EQ(l.billboardsFaceCameraPosition, e.softVegetation);
        EXPECT_EQ(l.vSyncCount, e.vSync);
        EXPECT_EQ(l.lodBias, e.lodBias);
        EXPECT_EQ(l.particleRaycastBudget, e.raycastBudget);
        EXPECT_EQ(l.shadowProjection, 1);
        EXPECT_EQ(l.shadowNearPlaneOffset, 2.0f);
        EXPECT_EQ(l.maximumLODLevel, 0);
        EXPECT_EQ(l.asyncUploadTimeSlice, 2);
        EXPECT_EQ(l.asyncUploadBufferSize, 4);
        // Bit patterns pin the exact rounding of the splits. They are the floats nearest to 1/3
        // for two cascades, and to 1/15, 3/15 and 7/15 for four.
        EXPECT_EQ(std::bit_cast<uint32_t>(l.shadowCascade2Split), 0x3EAAAAABu);
        EXPECT_EQ(std::bit_cast<uint32_t>(l.shadowCascade4Split.x), 0x3D888889u);
        EXPECT_EQ(std::bit_cast<uint32_t>(l.shadowCascade4Split.y), 0x3E4CCCCDu);
        EXPECT_EQ(std::bit_cast<uint32_t>(l.shadowCascade4Split.z), 0x3EEEEEEFu);
    }
    // The setter clamps as well: a negative distance becomes 0, while 33 is kept as given.
    quality->SetShadowDistance(-5.0f);
    EXPECT_EQ(quality->GetShadowDistance(), 0.0f);
    quality->SetShadowDistance(33.0f);
    EXPECT_EQ(quality->GetShadowDistance(), 33.0f);
}

TEST_F(QualitySettingsTest, StoredValuesAreClampedSilently)
{
    // Lambdas without captures convert to plain function pointers, so each row can carry its own
    // change and its own check.
    struct Case
    {
        const char* what;
        void (*set)(QualitySetting&);
        bool (*check)(const QualitySetting&);
    };
    // Counts that must be powers of two round down to the next allowed value and then stop at the
    // limits: cascades 3 gives 2, 9 gives 4 and 0 gives 1; antiAliasing 1 gives 0, 5 gives 4 and
    // 16 gives 8. The other fields are cut off at the end of their range, such as 10 for
    // textureQuality and 7 for maximumLODLevel.
    const Case cases[] = {
        {"cascades 3", [](QualitySetting& l) { l.shadowCascades = 3; },
         [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"cascades 0", [](QualitySetting& l) { l.shadowCascades = 0; },
         [](const QualitySetting& l) { return l.shadowCascades == 1; }},
        {"cascades 9", [](QualitySetting& l) { l.shadowCascades = 9; },
         [](const QualitySetting& l) { return l.shadowCascades == 4; }},
        {"antiAliasing 1", [](QualitySetting& l) { l.antiAliasing = 1; },
         [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"antiAliasing 3", [](QualitySetting& l) { l.antiAliasing = 3; },
         [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"antiAliasing 5", [](QualitySetting& l) { l.antiAliasing = 5; },
         [](const QualitySetting& l) { return l.antiAliasing == 4; }},
        {"antiAliasing 16", [](QualitySetting& l) { l.antiAliasing = 16; },
         [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"blendWeights 3", [](QualitySetting& l) { l.blendWeights = 3; },
         [](const QualitySetting& l) { return l.blendWeights == 2; }},
        {"lodBias -1", [](QualitySetting& l) { l.lodBias = -1.0f; },
         [](const QualitySetting& l) { return l.lodBias == 0.0f; }},
        {"textureQuality 11", [](QualitySetting& l) { l.textureQuality = 11; },
         [](const QualitySetting& l) { return l.textureQuality == 10; }},
        {"vSyncCount -1", [](QualitySetting& l) { l.vSyncCount = -1; },
         [](const QualitySetting& l) { return l.vSyncCount == 0; }},
        {"shadowDistance -3", [](QualitySetting& l) { l.shadowDistance = -3.0f; },
         [](const QualitySetting& l) { return l.shadowDistance == 0.0f; }},
        {"maximumLODLevel 8", [](QualitySetting& l) { l.maximumLODLevel = 8; },
         [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh default level, so only the one field under test is out of
        // range.
        QualitySetting level = QualitySettings::GetDefaultLevel(3);
        c.set(level);
        level.Clamp();
        EXPECT_TRUE(c.check(level)) << c.what;
    }

    // An empty stored list becomes the "Good" level alone.
    StoredQuality empty;
    empty.version = 5;
    // Index 4 lies past the single level that remains after the repair, so the loaded index has to
    // come down to 0.
    empty.currentQuality = 4;
    QualitySettings* loaded = LoadOld(empty);
    ASSERT_EQ(loaded->GetQualitySettings().size(), 1u);
    EXPECT_EQ(loaded->GetQualitySettings()[0].name, "Good");
    EXPECT_EQ(loaded->GetCurrentIndex(), 0);
    DestroySingleObject(loaded);
}

TEST_F(QualitySettingsTest, ThePreferenceChoosesTheLevelThatIsApplied)
{
    struct Case
    {
        const char* preference;
        int32_t expected;
    };
    // With no preference the default index 5 stays. Numbers are clamped to the six levels, so "9"
    // gives 5 and "-2" gives 0. Text that is not wholly a number is ignored: "2x" gives 5, not 2.
    const Case cases[] = {{nullptr, 5}, {"9", 5}, {"-2", 0}, {"2", 2}, {"two", 5}, {"2x", 5}};
    for (const Case& c : cases)
    {
        preferences.values.clear();
        if (c.preference != nullptr)
            preferences.values["KavelGraphicsQuality"] = c.preference;
        // Resetting brings the index back to 5, so the 2 chosen by one case cannot leak into the
        // next, which expects 5. The list is cleared after the reset, leaving only what waking
        // pushes.
        quality->ResetToDefaults();
        Pushed().clear();
        quality->AwakeAfterLoad(1);
        EXPECT_EQ(quality->GetCurrentIndex(), c.expected) << (c.preference ? c.preference : "none");
    }
    // Holds the pushes of the last case alone, which ended on level 5. std::to_string prints six
    // decimals, hence 2.000000 for a bias of 2.
    EXPECT_EQ(Pushed(), (std::vector<std::string>{"aniso 2", "limit 0 reload", "lod 2.000000 0"}));

    // The stripped maximum raises the level's own; no LOD manager, no LOD values.
    StoredQuality stored;
    stored.version = 5;
    stored.levels.resize(1);
    stored.strippedMaximumLOD = 3;
    preferences.values.clear();
    Pushed().clear();
    QualitySettings* loaded = LoadOld(stored);
    // StoredLevel has no maximum LOD field, so the 3 comes from the manager's stripped maximum,
    // and the bias of 1 from the stored level.
    EXPECT_EQ(Pushed().back(), "lod 1.000000 3");
    // Only one of the three targets is set. ApplySettings has to skip the unset ones, so a single
    // push is expected.
    QualitySettingsTargets textureOnly;
    textureOnly.setGlobalAnisoMode = [](int32_t mode) { Pushed().push_back("aniso " + std::to_string(mode)); };
    SetQualitySettingsTargets(textureOnly);
    Pushed().clear();
    loaded->ApplySettings();
    EXPECT_EQ(Pushed(), std::vector<std::string>{"aniso 0"});
    DestroySingleObject(loaded);
}

TEST_F(QualitySettingsTest, TheStoredFormRoundTrips)
{
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*quality);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "QualitySettings");
    EXPECT_EQ(root->m_Version, 5);
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
        names.push_back(child.Name());
    // Compares the full list in order, so a leftover field of an older layout, such as
    // m_EditorQuality, would fail here.
    EXPECT_EQ(names, (std::vector<std::string>{"m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel"}));
    // The list's child is its array node, whose children are the size and then the element; Next()
    // steps over the size to reach the level.
    TypeTreeIterator level = FindChild(root, "m_QualitySettings").Children().Children().Next();
    ASSERT_TRUE(level);
    EXPECT_STREQ(level.Type(), "QualitySetting");
    EXPECT_EQ(level->m_Version, 2);
    // The first check looks at the low twelve bits and the second at a single bit, so other flags
    // may differ there; the third compares the whole value.
    EXPECT_EQ(FindChild(level, "softVegetation")->m_MetaFlag & 0xFFFu, 0x801u);
    EXPECT_EQ(FindChild(level, "shadowCascade4Split")->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(FindChild(level, "shadows")->m_MetaFlag, 0x800u);

    // Set after the manager was made, so the manager itself stays on level 5 and the new shadow
    // distance lands there. The copies read the preference when loaded and end on level 1,
    // although 5 was stored.
    preferences.values["KavelGraphicsQuality"] = "1";
    quality->SetShadowDistance(12.5f);
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        // Way 0 reads the bytes directly, way 1 does so with swapped byte order, and way 2
        // converts through the type tree.
        const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        const StoredBytes stored = StoreObject(*quality, flags);
        QualitySettings* copy = Load(
            [&](QualitySettings& q)
            {
                if (way == 2)
                    ReadObjectConverting(q, *tree, stored);
                else
                    EXPECT_EQ(ReadObject(q, stored, flags), stored.Size());
            });
        ASSERT_EQ(copy->GetQualitySettings().size(), 6u);
        EXPECT_EQ(copy->GetCurrentIndex(), 1);
        EXPECT_EQ(copy->GetQualitySettings()[5].shadowDistance, 12.5f);
        EXPECT_EQ(copy->GetQualitySettings()[4].particleRaycastBudget, 1024);
        EXPECT_EQ(copy->GetQualitySettings()[3].billboardsFaceCameraPosition, true);
        DestroySingleObject(copy);
    }
}

TEST_F(QualitySettingsTest, OlderLayoutsConvert)
{
    // Version 4: the mobile default chooses the level; six levels get the standard names.
    StoredQuality v4;
    // The stored index 3, the mobile default 1 and the editor default 0 all differ, so the
    // expected index 1 can only come from the mobile value.
    v4.currentQuality = 3;
    v4.mobileQuality = 1;
    v4.levels.resize(6);
    StoredLevel::s_Version = 1;
    // The old bool turns into a count: true gives a vSyncCount of 1, and level 1, left false,
    // gives 0.
    v4.levels[2].syncToVBL = true;
    // Converted values are clamped too, so 3 cascades arrive as 2.
    v4.levels[3].shadowCascades = 3;
    QualitySettings* loaded = LoadOld(v4);
    // Refers into the loaded manager, so it must not be used once that is destroyed below.
    const std::vector<QualitySetting>& levels = loaded->GetQualitySettings();
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_EQ(loaded->GetCurrentIndex(), 1);
    EXPECT_EQ(levels[0].name, "Fastest");
    EXPECT_EQ(levels[5].name, "Fantastic");
    EXPECT_EQ(levels[2].vSyncCount, 1);
    EXPECT_EQ(levels[1].vSyncCount, 0);
    EXPECT_EQ(levels[3].shadowCascades, 2);
    DestroySingleObject(loaded);

    // Five levels keep their names.
    StoredLevel::s_Version = 2;
    v4.levels.resize(5);
    v4.levels[0].name = "Mine";
    loaded = LoadOld(v4);
    EXPECT_EQ(loaded->GetQualitySettings()[0].name, "Mine");
    DestroySingleObject(loaded);

    // Versions 3 and 2: named fields over the standard levels; version 2 also
    // had no shadow projection.
    for (int32_t version : {3, 2})
    {
        StoredQuality old;
        old.version = version;
        old.mobileQuality = 4;
        StoredLevel good;
        good.name = "Good";
        good.lodBias = 0.9f;
        // Only "Good" is stored. Index 3 therefore takes the bias 0.9, while the other levels keep
        // their standard values and names.
        old.namedLevels = {{"Good", good}};
        loaded = LoadOld(old);
        const std::vector<QualitySetting>& converted = loaded->GetQualitySettings();
        ASSERT_EQ(converted.size(), 6u) << version;
        EXPECT_EQ(loaded->GetCurrentIndex(), 4);
        EXPECT_EQ(converted[3].lodBias, 0.9f);
        EXPECT_EQ(converted[4].lodBias, 1.5f);
        EXPECT_EQ(converted[5].name, "Fantastic");
        // Level 0 is not in the stored data, so this shows that the version 2 rule reaches levels
        // beyond the one that was read.
        EXPECT_EQ(converted[0].shadowProjection, version == 2 ? 0 : 1) << version;
        DestroySingleObject(loaded);
    }
}
} // namespace
