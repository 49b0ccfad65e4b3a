/*
 * Checks which objects a collection of unused assets destroys and which it keeps. The fixture
 * registers the extra classes, starts batch deletion after the base set-up and takes both down in
 * reverse. The tests build objects that are referenced, flagged or loose, run CollectUnusedAssets,
 * and look the objects up by instance ID afterwards. The log text is checked too, since it reports
 * the number unloaded and the number left.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/SerializedTestClasses.h"
#include "Runtime/Objects/UnusedAssetCollector.h"

using CollectorAssetBundle = TestClass<142, EditorExtension, "AssetBundle">;
// A script object outside any game object, as a script's own copy of an asset is.
using CollectorScriptObject = TestClass<114, Component, "MonoBehaviour">;

namespace
{
// The callback is a plain function that takes only the visitor, so the ID to mark reaches it
// through this variable. A test sets it before registering the callback.
InstanceID g_CallbackRoot = 0;

void MarkCallbackRoot(UnusedAssetVisitor& visitor)
{
    visitor.MarkDependency(g_CallbackRoot);
}
} // namespace

class UnusedAssetCollectorTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterSerializedTestClassCallbacks();
        RegisterClassCallbacks(CollectorAssetBundle::kClassID, &CollectorAssetBundle::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(CollectorScriptObject::kClassID, &CollectorScriptObject::RegisterClass, nullptr,
                               nullptr, nullptr);
        GameObjectTest::SetUp();
        InitializeBatchDelete();
    }
    void TearDown() override
    {
        // Runs after each test of the fixture, also after one that never registered the callback,
        // so that no root mark carries over into the next test.
        GlobalCallbacks::Get().collectUnusedAssetRoots.Unregister(&MarkCallbackRoot);
        CleanupBatchDelete();
        GameObjectTest::TearDown();
    }

    static CloneableAsset* MakeAsset(const char* name)
    {
        CloneableAsset* asset = static_cast<CloneableAsset*>(Object::Produce(CloneableAsset::kClassID));
        asset->SetName(name);
        return asset;
    }
};

TEST_F(UnusedAssetCollectorTest, UnreferencedAssetsGoAndReachableOnesStay)
{
    CloneableAsset* unused = MakeAsset("Unused");
    CloneableAsset* onRenderer = MakeAsset("OnRenderer");
    CloneableAsset* throughAsset = MakeAsset("ThroughAsset");
    CloneableAsset* flagged = MakeAsset("Flagged");
    CloneableAsset* fromCallback = MakeAsset("FromCallback");
    // This asset has no reference at all; hide flag 32 alone keeps it.
    flagged->SetHideFlags(32);
    Object* bundle = Object::Produce(CollectorAssetBundle::kClassID);
    // The scene object is not persistent and acts as a root, so the asset its component points at
    // stays.
    GameObject* scene = MakeGameObject("Scene", {ReferencingComponent::kClassID});
    static_cast<ReferencingComponent*>(scene->QueryComponentExactClassID(ReferencingComponent::kClassID))->m_Target =
        onRenderer;
    // A persistent game object (a loaded prefab) references an asset; nothing references it.
    GameObject* prefab = MakeGameObject("Prefab", {ReferencingComponent::kClassID}, false);
    ReferencingComponent* prefabComponent =
        static_cast<ReferencingComponent*>(prefab->QueryComponentExactClassID(ReferencingComponent::kClassID));
    prefabComponent->m_Target = throughAsset;
    // The prefab, its transform and its component are marked persistent and nothing refers to
    // them. They go, and the asset that only they reference goes with them.
    std::vector<Object*> prefabObjects = {prefab, prefab->QueryTransform(), prefabComponent};
    for (Object* object : prefabObjects)
        object->SetIsPersistent(true);
    onRenderer->m_Value = 1;
    g_CallbackRoot = fromCallback->GetInstanceID();
    GlobalCallbacks::Get().collectUnusedAssetRoots.Register(&MarkCallbackRoot);

    // The IDs are recorded before the collection, because the pointers of destroyed objects must
    // not be used after it.
    struct Expectation
    {
        Object* object;
        InstanceID id;
        bool survives;
    };
    std::vector<Expectation> expectations;
    for (Object* object :
         {static_cast<Object*>(onRenderer), static_cast<Object*>(flagged), static_cast<Object*>(fromCallback), bundle,
          static_cast<Object*>(scene), static_cast<Object*>(scene->QueryTransform())})
        expectations.push_back({object, object->GetInstanceID(), true});
    for (Object* object : {static_cast<Object*>(unused), static_cast<Object*>(throughAsset)})
        expectations.push_back({object, object->GetInstanceID(), false});
    for (Object* object : prefabObjects)
        expectations.push_back({object, object->GetInstanceID(), false});
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(Object::kClassID, all);
    // The count is taken before collecting. Five objects go: the unused asset, the asset behind
    // the prefab and the prefab's three objects, so the log must report this count less 5.
    const size_t before = all.size();
    LogCapture log;

    CollectUnusedAssets(false);

    for (const Expectation& e : expectations)
        EXPECT_EQ(Object::FindInIDMap(e.id) != nullptr, e.survives) << e.id;
    const std::string summary =
        "\nUnloading 5 unused Assets to reduce memory usage. Loaded Objects now: " + std::to_string(before - 5) + ".\n";
    EXPECT_TRUE(log.Contains(summary)) << summary;
    EXPECT_TRUE(log.Contains(" ms  DeleteObjects: "));
    EXPECT_FALSE(log.Contains("incorrect caused some assets to load"));

    log.clear();
    // A second pass finds nothing more to unload, and the count of loaded objects stays the same.
    CollectUnusedAssets(false);
    EXPECT_TRUE(log.Contains("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: " +
                             std::to_string(before - 5) + ".\n"));
}

// Scripts' references are not traced: a script object without a game object
// goes unless it is flagged to stay, and the flag keeps it.
TEST_F(UnusedAssetCollectorTest, AScriptObjectWithoutAGameObjectStaysOnlyWhenFlaggedToStay)
{
    Object* kept = Object::Produce(CollectorScriptObject::kClassID);
    Object* loose = Object::Produce(CollectorScriptObject::kClassID);
    // The flag is the only difference between the two objects.
    kept->SetHideFlags(32);
    const InstanceID keptID = kept->GetInstanceID();
    const InstanceID looseID = loose->GetInstanceID();
    LogCapture log;

    CollectUnusedAssets(false);

    EXPECT_NE(Object::FindInIDMap(keptID), nullptr);
    EXPECT_EQ(Object::FindInIDMap(looseID), nullptr);
}
