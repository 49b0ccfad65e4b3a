/*
 * Checks a GraphicsSettings object from its defaults through storing, reading back, resetting,
 * remapping of references and warm-up. The fixture registers the classes, produces one settings
 * object and installs it in the manager context, so a test starts from default values. Tests that
 * need recognisable content call Fill, whose numbers are derived from the built-in shader type and
 * come back in the expected bytes and ids. kGraphicsStreamOrder links those type numbers to their
 * position in the stream, so a change to the stored field order has to be made there, in the
 * layout list and in the remap list together.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/ShaderVariantCollection.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// An older, shorter layout: only some of the fields.
struct GraphicsStoredShort
{
    // The short layout reports the same type name as the real class, so its type tree stands for
    // an earlier form of that object.
    static const char* GetTypeString() { return "GraphicsSettings"; }
    // One function serves both the binary writer and the type tree builder, which keeps the
    // written bytes and the tree describing them in step.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Lower than the version 7 that the current layout reports.
        transfer.SetVersion(2);
        transfer.Transfer(deferred, "m_Deferred");
        transfer.Transfer(tier2, "m_ShaderSettings_Tier2");
    }
    BuiltinShaderSettings deferred;
    PlatformShaderSettings tier2;
};

// Records every reference a remap visits; answers id + 1000.
struct GraphicsRecordingFunctor : GenerateIDFunctor
{
    // Logs the id before mapping it, so seen holds the original references in visiting order. The
    // fixed offset makes a rewritten reference easy to tell from an untouched one: 108 becomes
    // 1108.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> seen;
};

// The stream order of the eight built-in settings, as types.
constexpr int32_t kGraphicsStreamOrder[] = {0, 1, 3, 2, 4, 8, 5, 6};

// Owns the objects a test makes. A test that produces an object without Make has to add it to made
// itself.
class GraphicsSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class callbacks go in before RegisterAllClasses, and Make runs after it, because
        // Make produces the object by its class id.
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass},
                 {ShaderVariantCollection::kClassID, &ShaderVariantCollection::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        settings = Make();
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
    }
    void TearDown() override
    {
        // Objects are destroyed while their classes are still registered; the class cleanup comes
        // last.
        for (Object* object : made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }

    // The returned object belongs to the fixture and is destroyed in TearDown, so callers must not
    // destroy it. It is not put into the manager context; SetUp does that for the first one only.
    GraphicsSettings* Make()
    {
        auto* made_ = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        made.push_back(made_);
        return made_;
    }
    // Distinct modes and shaders per type, two list entries each, a material
    // and cascades in Tier2 only.
    void Fill(GraphicsSettings& s)
    {
        // Mode and shader id both derive from the type, so swapped entries show up: type 8 gets
        // mode 18 and shader 108, type 2 gets mode 12 and shader 102.
        for (int32_t type : kGraphicsStreamOrder)
        {
            s.GetBuiltinShaderSettings(type).m_Mode = 10 + type;
            s.GetBuiltinShaderSettings(type).m_Shader.SetInstanceID(100 + type);
        }
        ShaderReference shader;
        shader.SetInstanceID(201);
        s.GetAlwaysIncludedShaders().push_back(shader);
        // The list holds its own copy of the reference, so the same local can take the next id.
        shader.SetInstanceID(202);
        s.GetAlwaysIncludedShaders().push_back(shader);
        s.GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(301));
        s.GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(302));
        MaterialReference material;
        material.SetInstanceID(401);
        s.SetSpritesDefaultMaterial(material);
        // Tier indices start at 0, so index 1 is the field stored as m_ShaderSettings_Tier2.
        s.GetTierSettings(1).useCascadedShadowMaps = true;
    }

    // As a fixture member it is constructed before SetUp runs and destroyed after TearDown, so it
    // outlives the objects in made.
    RuntimeForTest m_Runtime;
    GraphicsSettings* settings = nullptr;
    std::vector<Object*> made;
};

TEST_F(GraphicsSettingsTest, RegistrationAndDefaults)
{
    EXPECT_EQ(&GetGraphicsSettings(), settings);
    EXPECT_EQ(GetGraphicsSettingsPtr(), settings);
    EXPECT_EQ(settings->GetClassID(), 30);
    EXPECT_STREQ(Object::ClassIDToString(30), "GraphicsSettings");
    EXPECT_EQ(Object::GetBaseClassID(30), GlobalGameManager::kClassID);
    // Fills the classIDs table that the next check reads.
    GetManagerContext().InitializeClassIDs();
    EXPECT_EQ(GetManagerContext().classIDs[ManagerContext::kGraphicsSettings], GraphicsSettings::kClassID);
    for (int32_t type : kGraphicsStreamOrder)
    {
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Mode, 1) << type;
        EXPECT_TRUE(settings->GetBuiltinShaderSettings(type).m_Shader.IsNull()) << type;
    }
    for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        EXPECT_FALSE(settings->GetTierSettings(tier).useCascadedShadowMaps) << tier;
    EXPECT_TRUE(settings->GetAlwaysIncludedShaders().empty());
    EXPECT_TRUE(settings->GetPreloadedShaders().empty());
    EXPECT_TRUE(settings->GetSpritesDefaultMaterial().IsNull());
    EXPECT_EQ(settings->GetPreloadedShaders().get_allocator().GetLabel(), kMemRenderer);
    EXPECT_EQ(settings->GetAlwaysIncludedShaders().get_allocator().GetLabel(), kMemRenderer);

    // Only the context slot is cleared. The object stays in made and is still destroyed in
    // TearDown.
    SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
    EXPECT_EQ(GetGraphicsSettingsPtr(), nullptr);
}

TEST_F(GraphicsSettingsTest, BuiltinShaderTypesSelectTheirSettings)
{
    const BuiltinShaderSettings* deferred = &settings->GetBuiltinShaderSettings(0);
    // Numbers without settings of their own fall back to those of type 0. The cases cover the gap
    // between 6 and 8, the number just past the largest type, a negative and a large one.
    for (int32_t type : {7, 9, -1, 1000})
        EXPECT_EQ(&settings->GetBuiltinShaderSettings(type), deferred) << type;
    // Addresses are compared, not values: default entries hold equal values, so only the address
    // shows that two types share storage.
    std::vector<const BuiltinShaderSettings*> distinct;
    for (int32_t type : kGraphicsStreamOrder)
    {
        const BuiltinShaderSettings* found = &settings->GetBuiltinShaderSettings(type);
        EXPECT_EQ(std::count(distinct.begin(), distinct.end(), found), 0) << type;
        distinct.push_back(found);
    }
}

TEST_F(GraphicsSettingsTest, TierIndexSelectsTheTierSettings)
{
    settings->GetTierSettings(1).useCascadedShadowMaps = true;
    // Indices 3 and -1 lie outside the three stored tiers and must not reach the entry at index 1,
    // the only one with cascades on.
    const std::pair<int32_t, bool> cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {-1, false}};
    for (const auto& [tier, cascades] : cases)
        EXPECT_EQ(settings->GetTierSettings(tier).useCascadedShadowMaps, cascades) << tier;

    // The device's tier picks them when none is named.
    std::atomic<int32_t>& active = GetGraphicsCaps().activeTier;
    // activeTier is shared state outside the fixture, so it is put back after the loop. The checks
    // in between are non-fatal, so a failing one still reaches the restore.
    const int32_t saved = active;
    for (int32_t tier : {0, 1, 2})
    {
        active = tier;
        EXPECT_EQ(static_cast<const GraphicsSettings*>(settings)->GetTierSettings().useCascadedShadowMaps, tier == 1);
    }
    active = saved;
}

TEST_F(GraphicsSettingsTest, TheStoredFormHasItsLayout)
{
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*settings);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "GraphicsSettings");
    EXPECT_EQ(root->m_Version, 7);
    // The order matters as well as the names. m_ScreenSpaceShadows is type 3 and comes before
    // m_LegacyDeferred, type 2; m_MotionVectors is type 8 and comes before m_LightHalo, type 5.
    ExpectChildFields(root, {
                                {"m_Deferred", "BuiltinShaderSettings"},
                                {"m_DeferredReflections", "BuiltinShaderSettings"},
                                {"m_ScreenSpaceShadows", "BuiltinShaderSettings"},
                                {"m_LegacyDeferred", "BuiltinShaderSettings"},
                                {"m_DepthNormals", "BuiltinShaderSettings"},
                                {"m_MotionVectors", "BuiltinShaderSettings"},
                                {"m_LightHalo", "BuiltinShaderSettings"},
                                {"m_LensFlare", "BuiltinShaderSettings"},
                                {"m_AlwaysIncludedShaders", "vector"},
                                {"m_PreloadedShaders", "vector"},
                                {"m_SpritesDefaultMaterial", "PPtr<Material>"},
                                {"m_ShaderSettings_Tier1", "PlatformShaderSettings"},
                                {"m_ShaderSettings_Tier2", "PlatformShaderSettings"},
                                {"m_ShaderSettings_Tier3", "PlatformShaderSettings"},
                            });

    TypeTreeIterator builtin = FindChild(root, "m_LightHalo");
    EXPECT_STREQ(builtin.Children().Name(), "m_Mode");
    EXPECT_STREQ(builtin.Children().Type(), "int");
    TypeTreeIterator shader = builtin.Children().Next();
    EXPECT_STREQ(shader.Name(), "m_Shader");
    EXPECT_STREQ(shader.Type(), "PPtr<Shader>");
    EXPECT_STREQ(shader.Children().Name(), "m_FileID");
    EXPECT_STREQ(shader.Children().Next().Name(), "m_PathID");
    EXPECT_STREQ(shader.Children().Next().Type(), "SInt64");
    // The element type sits two levels below the list: the vector has an inner node, whose second
    // child describes an element.
    EXPECT_STREQ(FindChild(root, "m_AlwaysIncludedShaders").Children().Children().Next().Type(), "PPtr<Shader>");
    EXPECT_STREQ(FindChild(root, "m_PreloadedShaders").Children().Children().Next().Type(),
                 "PPtr<ShaderVariantCollection>");
    TypeTreeIterator tier = FindChild(root, "m_ShaderSettings_Tier3");
    EXPECT_STREQ(tier.Children().Name(), "useCascadedShadowMaps");
    // The flag asks for alignment after the bool, which is why the expected bytes below pad after
    // each tier.
    EXPECT_NE(tier.Children()->m_MetaFlag & kMetaAlignAfter, 0u);

    // The bytes: mode before shader, in field order; references as the
    // instance id and path id 0 outside a file.
    Fill(*settings);
    tools::ByteWriter expected;
    // The first entry is mode 10 with shader 100, the third is mode 13 with shader 103, because
    // the third position belongs to type 3.
    for (int32_t type : kGraphicsStreamOrder)
        expected.I32(10 + type).PPtr(100 + type, 0);
    // A list is stored as its element count followed by the elements.
    expected.I32(2).PPtr(201, 0).PPtr(202, 0);
    expected.I32(2).PPtr(301, 0).PPtr(302, 0);
    expected.PPtr(401, 0);
    // One byte per tier, then padding to a multiple of four; only the middle tier is 1.
    for (bool cascades : {false, true, false})
        expected.U8(cascades ? 1 : 0).Align4();
    EXPECT_EQ(StoreObject(*settings).Bytes(), expected.Bytes());
}

TEST_F(GraphicsSettingsTest, TheStoredFormRoundTripsThroughEveryReader)
{
    Fill(*settings);
    // The number picks the reader inside CopyThroughReader.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        // A new object for each reader, so values left by an earlier pass cannot make a later one
        // succeed.
        GraphicsSettings* copy = Make();
        CopyThroughReader(*settings, *copy, way);
        for (int32_t type : kGraphicsStreamOrder)
        {
            EXPECT_EQ(copy->GetBuiltinShaderSettings(type).m_Mode, 10 + type);
            EXPECT_EQ(copy->GetBuiltinShaderSettings(type).m_Shader.GetInstanceID(), 100 + type);
        }
        // The size checks are fatal because the next line indexes into the list.
        ASSERT_EQ(copy->GetAlwaysIncludedShaders().size(), 2u);
        EXPECT_EQ(copy->GetAlwaysIncludedShaders()[1].GetInstanceID(), 202);
        ASSERT_EQ(copy->GetPreloadedShaders().size(), 2u);
        EXPECT_EQ(copy->GetPreloadedShaders()[0].GetInstanceID(), 301);
        EXPECT_EQ(copy->GetSpritesDefaultMaterial().GetInstanceID(), 401);
        for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            EXPECT_EQ(copy->GetTierSettings(tier).useCascadedShadowMaps, tier == 1) << tier;
    }
}

TEST_F(GraphicsSettingsTest, FieldsMissingFromOlderDataKeepTheirValues)
{
    GraphicsStoredShort old;
    old.deferred.m_Mode = 0;
    old.deferred.m_Shader.SetInstanceID(77);
    old.tier2.useCascadedShadowMaps = true;
    // The bytes and the tree below come from the same object and the same Transfer, since the
    // converting read relies on the tree to find fields in the bytes.
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(old, "Base"); });
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.Transfer(old, "Base");
    ReadObjectConverting(*settings, tree, bytes);
    EXPECT_EQ(settings->GetBuiltinShaderSettings(0).m_Mode, 0);
    EXPECT_EQ(settings->GetBuiltinShaderSettings(0).m_Shader.GetInstanceID(), 77);
    // Type 5 is absent from the short layout, so it keeps the default mode 1, while type 0 takes
    // the stored 0.
    EXPECT_EQ(settings->GetBuiltinShaderSettings(5).m_Mode, 1);
    EXPECT_TRUE(settings->GetTierSettings(1).useCascadedShadowMaps);
    // Only the second tier was stored; index 2 keeps its default.
    EXPECT_FALSE(settings->GetTierSettings(2).useCascadedShadowMaps);
}

TEST_F(GraphicsSettingsTest, ContextResetRestoresModesAndTiersOnly)
{
    Fill(*settings);
    // One mode is set to 0, so the reset is seen to replace a zero as well as the values from
    // Fill.
    settings->GetBuiltinShaderSettings(4).m_Mode = 0;
    settings->ResetFromContext();
    for (int32_t type : kGraphicsStreamOrder)
    {
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Mode, 1) << type;
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Shader.GetInstanceID(), 100 + type) << type;
    }
    for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        EXPECT_FALSE(settings->GetTierSettings(tier).useCascadedShadowMaps) << tier;
    // Lists and references survive the reset, as the shader ids above do; only modes and tier
    // flags go back to defaults.
    EXPECT_EQ(settings->GetAlwaysIncludedShaders().size(), 2u);
    EXPECT_EQ(settings->GetSpritesDefaultMaterial().GetInstanceID(), 401);
}

TEST_F(GraphicsSettingsTest, RemappingVisitsEveryReference)
{
    Fill(*settings);
    GraphicsRecordingFunctor functor;
    PointerRemapTransfer remap(0, true);
    // The functor has to be set before the transfer runs, as it supplies the new ids.
    remap.SetGenerateIDFunctor(&functor);
    settings->TransferRemapPointers(remap);
    // Thirteen references in stream order: eight built-in shaders, two included shaders, two
    // preloaded collections and the material. The ids are the ones from before remapping.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{100, 101, 103, 102, 104, 108, 105, 106, 201, 202, 301, 302, 401}));
    // The answers are written back into the object, here 108 + 1000.
    EXPECT_EQ(settings->GetBuiltinShaderSettings(8).m_Shader.GetInstanceID(), 1108);
    EXPECT_EQ(settings->GetAlwaysIncludedShaders()[0].GetInstanceID(), 1201);
    EXPECT_EQ(settings->GetPreloadedShaders()[1].GetInstanceID(), 1302);
    EXPECT_EQ(settings->GetSpritesDefaultMaterial().GetInstanceID(), 1401);
}

TEST_F(GraphicsSettingsTest, WarmUpTakesTheListedCollectionsThatResolve)
{
    auto* listed = static_cast<ShaderVariantCollection*>(Object::Produce(ShaderVariantCollection::kClassID));
    auto* unlisted = static_cast<ShaderVariantCollection*>(Object::Produce(ShaderVariantCollection::kClassID));
    // Produced without Make, so they are handed to the fixture for destruction here.
    made.push_back(listed);
    made.push_back(unlisted);
    // The null reference and the unresolved id stand ahead of the valid entry, so warm-up has to
    // skip them and carry on to reach it.
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(0));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(-99999));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(listed));
    // A reference to an object of another class resolves to nothing.
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(settings->GetInstanceID()));
    settings->WarmUpPreloadedShaders();
    EXPECT_TRUE(listed->IsWarmedUp());
    // Being loaded is not enough; a collection is warmed up only through the list.
    EXPECT_FALSE(unlisted->IsWarmedUp());
}

TEST_F(GraphicsSettingsTest, ADamagedListCountIsRefusedWithAnError)
{
    // Created before the read so that the error logged during it is captured.
    LogCapture log;
    tools::ByteWriter stored;
    // Eight complete built-in entries bring the reader exactly to the count of
    // m_AlwaysIncludedShaders, so the negative number is read as that count.
    for (int32_t type : kGraphicsStreamOrder)
        stored.I32(type).PPtr(0, 0);
    stored.I32(-5);
    // The prepared bytes are written raw, because a normal transfer of a list would store its real
    // size.
    const StoredBytes bytes([&](BinaryStreamWriter& writer)
                            { writer.WriteDirect(stored.Bytes().data(), stored.Size()); });
    ReadObject(*settings, bytes);
    // The refused count leaves the list empty.
    EXPECT_TRUE(settings->GetAlwaysIncludedShaders().empty());
    EXPECT_TRUE(log.Contains("corrupted"));
}
} // namespace
