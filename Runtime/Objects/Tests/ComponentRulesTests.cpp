/*
 * Tests the rules for adding, removing and destroying components and game objects. The tests build
 * small hierarchies, run one operation and compare the component names, the surviving instance ids
 * and the exact messages. A refused add returns its reason as text, whereas a refused destroy
 * writes it to the log. Behaviour scripts are played by FakeScriptClass records, which reach the
 * rules through a table of hooks. RecordingComponent's hook lets a test act from inside a
 * callback; it captures locals of the test and therefore has to be reset before the test returns.
 */
#include "Runtime/Objects/Tests/ComponentRulesTestSupport.h"

#include <map>

TEST_F(ComponentRulesTest, RequiredComponentsAreAddedBeforeTheComponentThatNeedsThem)
{
    GameObject* gameObject = MakeBareGameObject("Label");
    std::string error;
    // The object starts without components, so everything in the list below besides TextMesh was
    // pulled in by requirements. Each requirement is placed ahead of the component that needs it.
    Component* textMesh = AddComponent(*gameObject, RulesTextMesh::kClassID, nullptr, &error);

    ASSERT_NE(textMesh, nullptr) << error;
    EXPECT_EQ(textMesh->GetClassIDFromFlags(), RulesTextMesh::kClassID);
    EXPECT_EQ(ComponentClassNames(*gameObject), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));
    EXPECT_EQ(error, "");
}

// One refused add. The components in existing come on top of the Transform that MakeGameObject
// provides, which is why the second-Transform case can leave the list empty. The label becomes
// part of the test's name, so it must be unique and consist of letters and digits.
struct AddRefusalCase
{
    const char* label;
    std::vector<int32_t> existing;
    int32_t added;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a failure would show the raw bytes of the struct. It has to stay in the namespace of
// AddRefusalCase.
void PrintTo(const AddRefusalCase& c, std::ostream* out)
{
    *out << c.label;
}

class ComponentAddRefusals : public ComponentRulesTest, public ::testing::WithParamInterface<AddRefusalCase>
{
};

TEST_P(ComponentAddRefusals, AreReturnedAsTextAndAddNothing)
{
    const AddRefusalCase& c = GetParam();
    GameObject* gameObject = MakeGameObject("Thing", c.existing);
    // Taken before the attempt, so that a requirement added ahead of a failing component would be
    // noticed as well.
    const std::vector<std::string> before = ComponentClassNames(*gameObject);
    LogCapture log;
    std::string error;

    EXPECT_EQ(AddComponent(*gameObject, c.added, nullptr, &error), nullptr);
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(ComponentClassNames(*gameObject), before);
    // The caller gets the reason in the string and decides whether to report it; the add itself
    // logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

// The cases cover different stages of the check: the class itself (not a component, abstract),
// what the object already holds (a duplicate or a conflicting class) and what the class requires.
// The audio filter requires an abstract class, for which the rules cannot choose a concrete one,
// so the message names the candidates and leaves the choice to the user.
INSTANTIATE_TEST_SUITE_P(
    Table, ComponentAddRefusals,
    ::testing::Values(
        AddRefusalCase{"ConflictWithExisting",
                       {RulesMeshFilter::kClassID},
                       RulesSpriteRenderer::kClassID,
                       "Can't add component 'SpriteRenderer' to Thing because it conflicts with the existing "
                       "'MeshFilter' derived component!"},
        AddRefusalCase{"SecondCamera",
                       {RulesCamera::kClassID},
                       RulesCamera::kClassID,
                       "Can't add component 'Camera' to Thing because such a component is already added to the game "
                       "object!"},
        AddRefusalCase{"SecondTransform",
                       {},
                       Transform::kClassID,
                       "Can't add component 'Transform' to Thing because such a component is already added to the "
                       "game object!"},
        AddRefusalCase{"AbstractClass",
                       {},
                       RulesRenderer::kClassID,
                       "Cannot add component of type 'Renderer' because it is abstract. Add component of type that "
                       "is derived from 'Renderer' instead."},
        AddRefusalCase{"AbstractRequirement",
                       {},
                       RulesAudioFilter::kClassID,
                       "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to "
                       "the game object 'Thing' first."},
        AddRefusalCase{"NotAComponent",
                       {},
                       RulesAssetBundle::kClassID,
                       "Can't add component because 'AssetBundle' is not derived from Component."}),
    [](const ::testing::TestParamInfo<AddRefusalCase>& info) { return std::string(info.param.label); });

TEST_F(ComponentRulesTest, ClassesInTheMultipleTableMayBeAddedAgain)
{
    GameObject* gameObject = MakeGameObject("Speaker", {RulesAudioSource::kClassID});
    std::string error;
    // The same call with Camera is refused in the table above; AudioSource is one of the classes
    // that may occur more than once.
    EXPECT_NE(AddComponent(*gameObject, RulesAudioSource::kClassID, nullptr, &error), nullptr) << error;
    EXPECT_EQ(gameObject->CountComponentsDerivedFrom(RulesAudioSource::kClassID), 2);
}

TEST_F(ComponentRulesTest, NothingIsAddedToAGameObjectBeingDestroyed)
{
    GameObject* gameObject = MakeGameObject("Doomed");
    // Marks the object as on its way out while it is still there, which is the state a destroy
    // callback would see.
    gameObject->WillDestroyGameObject();
    std::string error;
    EXPECT_EQ(AddComponent(*gameObject, RulesMeshFilter::kClassID, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");
}

TEST_F(ComponentRulesTest, AddByNameTakesEngineNamesWithOrWithoutNamespace)
{
    GameObject* gameObject = MakeGameObject("Named");
    const struct
    {
        const char* name;
        bool added;
        const char* error;
    } cases[] = {
        {"KavelEngine.MeshFilter", true, ""},
        {"Camera", true, ""},
        {"Nonsense", false, "Can't add component because class 'Nonsense' doesn't exist!"},
        {"AssetBundle", false, "Can't add component because 'AssetBundle' is not derived from Component."},
    };
    // All names go to the same game object, so the list after the loop holds the two successful
    // adds in order and shows that the failed ones left nothing behind. The error string is new
    // for each name and stays empty on success.
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(AddComponentByName(*gameObject, c.name, &error) != nullptr, c.added) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_EQ(ComponentClassNames(*gameObject), (std::vector<std::string>{"Transform", "MeshFilter", "Camera"}));
}

TEST_F(ComponentRulesTest, CreatedGameObjectsGetTheirComponentsAndFailuresAreLogged)
{
    LogCapture log;
    // The class names form a variable argument list that the final nullptr ends; leaving it out
    // would make the function read past its arguments. The unknown name in the middle is logged
    // and skipped, and Camera after it is still added.
    GameObject* gameObject = CreateGameObject("Made", "MeshFilter", "Nonsense", "Camera", nullptr);
    ASSERT_NE(gameObject, nullptr);
    EXPECT_TRUE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(ComponentClassNames(*gameObject), (std::vector<std::string>{"Transform", "MeshFilter", "Camera"}));
    EXPECT_TRUE(log.Contains("Can't add component because class 'Nonsense' doesn't exist!", kConsoleError));

    // A null name is accepted and replaced by the default one.
    GameObject* fromScript = CreateGameObjectFromScript(nullptr);
    ASSERT_NE(fromScript, nullptr);
    EXPECT_STREQ(fromScript->GetName(), "New Game Object");
    EXPECT_EQ(ComponentClassNames(*fromScript), (std::vector<std::string>{"Transform"}));

    // The object is created inactive, and the hide flags go to its Transform as well as to the
    // game object itself.
    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1);
    EXPECT_EQ(hidden->QueryTransform()->GetHideFlags(), 1);
}

TEST_F(ComponentRulesTest, AMissingTransformIsRepairedThroughTheCheckedAdd)
{
    LogCapture log;
    GameObject* gameObject = MakeBareGameObject("Repaired");
    // The consistency check finds the missing Transform, logs it and adds one, so the object is
    // usable afterwards.
    gameObject->CheckConsistency();
    EXPECT_EQ(ComponentClassNames(*gameObject), (std::vector<std::string>{"Transform"}));
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
}

TEST_F(ComponentRulesTest, RemovalIsRefusedWhileAnotherComponentDependsOnIt)
{
    GameObject* gameObject = MakeBareGameObject("Label");
    ASSERT_NE(AddComponent(*gameObject, RulesTextMesh::kClassID, nullptr, nullptr), nullptr);
    Component* renderer = gameObject->QueryComponentExactClassID(RulesMeshRenderer::kClassID);
    std::string error;

    // TextMesh requires MeshRenderer, and this is the one renderer present, so taking it away
    // would leave the requirement unmet.
    EXPECT_FALSE(CanRemoveComponent(*renderer, &error));
    EXPECT_EQ(error, "Can't remove MeshRenderer because TextMesh depends on it");
    // A Transform is refused by a rule of its own, whose message points to destroying the game
    // object instead.
    EXPECT_FALSE(CanRemoveComponent(*gameObject->QueryTransform(), &error));
    EXPECT_EQ(error, "Can't destroy Transform component of 'Label'. If you want to destroy the game object, please "
                     "call 'Destroy' on the game object instead. Destroying the transform component is not allowed.");

    // A second renderer of the same class can stand in for the first.
    gameObject->AddComponentInternal(static_cast<Component*>(Object::Produce(RulesMeshRenderer::kClassID)));
    EXPECT_TRUE(CanRemoveComponent(*renderer, &error));
    // The string still held the Transform message from above, so a successful check has to clear
    // it, not just leave it alone.
    EXPECT_EQ(error, "");
}

TEST_F(ComponentRulesTest, DestroyImmediateRemovesAComponentUnlessSomethingDependsOnIt)
{
    GameObject* gameObject = MakeBareGameObject("Label");
    Component* textMesh = AddComponent(*gameObject, RulesTextMesh::kClassID, nullptr, nullptr);
    Component* renderer = gameObject->QueryComponentExactClassID(RulesMeshRenderer::kClassID);
    // Read now because the pointer cannot be used once the renderer is destroyed.
    const InstanceID rendererID = renderer->GetInstanceID();
    LogCapture log;

    DestroyObjectImmediate(renderer);
    EXPECT_TRUE(Alive(rendererID));
    EXPECT_TRUE(log.Contains("Can't remove MeshRenderer because TextMesh depends on it", kConsoleError));

    // The dependent component goes first; after that nothing holds the renderer any more, and the
    // same call that was refused above succeeds.
    DestroyObjectImmediate(textMesh);
    DestroyObjectImmediate(renderer);
    EXPECT_FALSE(Alive(rendererID));
    EXPECT_EQ(ComponentClassNames(*gameObject), (std::vector<std::string>{"Transform"}));

    // Forced removal skips the dependency check.
    Component* again = AddComponent(*gameObject, RulesTextMesh::kClassID, nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    DestroyObjectImmediate(gameObject->QueryComponentExactClassID(RulesMeshRenderer::kClassID), true);
    EXPECT_EQ(ComponentClassNames(*gameObject), (std::vector<std::string>{"Transform", "TextMesh"}));
}

TEST_F(ComponentRulesTest, DestroyImmediateRefusalsAreLoggedAndDestroyNothing)
{
    GameObject* gameObject = MakeGameObject("Kept", {RulesMeshFilter::kClassID});
    Component* filter = gameObject->QueryComponentExactClassID(RulesMeshFilter::kClassID);
    Object* bundle = Object::Produce(RulesAssetBundle::kClassID);
    // Ids rather than pointers, so that the check below would still be valid if one of the objects
    // were destroyed after all.
    const InstanceID ids[] = {gameObject->GetInstanceID(), filter->GetInstanceID(), bundle->GetInstanceID()};
    LogCapture log;

    // A global switch, on for just these two calls. It is turned off again before the next two, so
    // that the Transform and the asset bundle are refused by their own rules and not by the
    // switch.
    SetDisableImmediateDestruction(true);
    DestroyObjectImmediate(gameObject);
    DestroyObjectImmediate(filter);
    SetDisableImmediateDestruction(false);
    DestroyObjectImmediate(gameObject->QueryTransform());
    DestroyObjectImmediate(bundle);

    for (InstanceID id : ids)
        EXPECT_TRUE(Alive(id));
    // The Transform and the MeshFilter are both still in place.
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    for (const char* message :
         {"Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
          "callbacks or OnValidate. You must use Destroy instead.",
          "Destroying components immediately is not permitted during physics trigger/contact, animation event "
          "callbacks or OnValidate. You must use Destroy instead.",
          "Can't destroy Transform component of 'Kept'. If you want to destroy the game object, please call "
          "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
          "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
          "AssetBundle."})
        EXPECT_TRUE(log.Contains(message, kConsoleError)) << message;
}

TEST_F(ComponentRulesTest, DestroyingAGameObjectTwiceFromItsOwnCallbacksIsRefused)
{
    GameObject* gameObject = MakeGameObject("Twice", {RecordingComponent::kClassID});
    const InstanceID id = gameObject->GetInstanceID();
    int nested = 0;
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& what)
    {
        // The post-increment lets the first deactivation through and no other, so the nested
        // destroy is tried once and cannot recurse.
        if (what == "Deactivate" && nested++ == 0)
            DestroyObjectImmediate(&component.GetGameObject());
    };
    LogCapture log;
    // Destroying deactivates the object first, and from there the hook asks for the same
    // destruction again. The nested request is refused with a message, while the outer one runs to
    // its end.
    DestroyObjectImmediate(gameObject);
    RecordingComponent::s_Hook = nullptr;

    EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated.", kConsoleError));
}

// Runs each hierarchy test twice: with batch deletion initialized and without it. The results have
// to be the same in both modes.
class ComponentRulesHierarchyTest : public ComponentRulesTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        // The matching clean-up is in the base fixture's TearDown, which runs for both parameter
        // values.
        if (GetParam())
            InitializeBatchDelete();
    }
};

TEST_P(ComponentRulesHierarchyTest, DestroyingARootDeletesTheWholeHierarchy)
{
    GameObject* root = MakeGameObject("Root", {RulesMeshFilter::kClassID});
    GameObject* child = MakeChild("Child", root, {RecordingComponent::kClassID});
    GameObject* grandchild = MakeChild("Grandchild", child);
    GameObject* other = MakeGameObject("Other");
    // Collects the game objects and their components: three entries for the root, three for the
    // child and two for the grandchild. Their ids are read before the destruction, as the pointers
    // are worthless afterwards.
    dynamic_array<Object*> objects(kMemTempAlloc);
    for (GameObject* gameObject : {root, child, grandchild})
    {
        objects.push_back(gameObject);
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
            objects.push_back(gameObject->GetComponentPtrAtIndex(i));
    }
    std::vector<InstanceID> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    // Discards what was recorded while the objects were being built, so that the next Take returns
    // the effects of the destruction alone.
    Take();

    DestroyObjectImmediate(root);

    for (InstanceID id : ids)
        EXPECT_FALSE(Alive(id));
    // The recording component is told once, with the value that marks a deactivation caused by
    // destruction.
    EXPECT_EQ(Take("Deactivate"), (std::vector<Delivery>{{"Deactivate", "Child", kWillDestroyGameObjectDeactivate}}));
    // The unrelated object must be the sole entry left, both in the active list and among the
    // scene's roots. A leftover link to a deleted object would appear in one of the two.
    EXPECT_EQ(ActiveListNames(kUntaggedActiveGameObjects), (std::vector<std::string>{"Other"}));
    dynamic_array<Transform*> roots(kMemTempAlloc);
    m_Scene->CollectRootTransforms(roots);
    EXPECT_EQ(ToVector(roots), (std::vector<Transform*>{&TransformOf(other)}));
}

// A subtree that is being deactivated while its parent is destroyed survives
// as a root of its own instead of keeping a link to a deleted parent.
TEST_P(ComponentRulesHierarchyTest, ASubtreeBeingDeactivatedSurvivesAsARoot)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeChild("Child", root, {RecordingComponent::kClassID});
    GameObject* grandchild = MakeChild("Grandchild", child);
    const InstanceID rootID = root->GetInstanceID();
    // Runs while child is in the middle of SetActive(false) and destroys the root above it.
    // Testing the id first keeps a further Deactivate from using the root pointer after it has
    // been deleted.
    RecordingComponent::s_Hook = [&](RecordingComponent&, const std::string& what)
    {
        if (what == "Deactivate" && Alive(rootID))
            DestroyObjectImmediate(root);
    };
    LogCapture log;
    // The root is destroyed from within this call. The child is busy and is refused, which gives
    // the message checked below, so it is detached and kept together with what hangs below it.
    child->SetActive(false);
    RecordingComponent::s_Hook = nullptr;

    EXPECT_FALSE(Alive(rootID));
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated.", kConsoleError));
    EXPECT_EQ(TransformOf(child).GetParent(), nullptr);
    dynamic_array<Transform*> roots(kMemTempAlloc);
    m_Scene->CollectRootTransforms(roots);
    EXPECT_EQ(ToVector(roots), (std::vector<Transform*>{&TransformOf(child)}));
    // Only the link above the busy object is cut; its own subtree keeps its shape, and the path
    // now starts at Child.
    EXPECT_EQ(TransformOf(grandchild).GetParent(), &TransformOf(child));
    ExpectConsistentHierarchy(TransformOf(child));
    EXPECT_EQ(GetHierarchyPath(grandchild), "Child/Grandchild");
}

// A destroyed game object below a parent that stays leaves the parent's
// children and hierarchy block: the parent's later walks (deactivation, its
// own destroy) must not reach the deleted transforms. With a subtree below it
// being deactivated, that subtree survives as a root of its own.
TEST_P(ComponentRulesHierarchyTest, DestroyingAChildTakesItOutOfItsParent)
{
    // Both rounds build the same tree: Root holds First, Gone and Last; Gone holds Below and Busy;
    // Busy holds BusyChild. In the second round Gone is destroyed from inside Busy's deactivation.
    for (const bool withBusySubtree : {false, true})
    {
        SCOPED_TRACE(withBusySubtree ? "a subtree below is being deactivated" : "plain");
        GameObject* root = MakeGameObject("Root");
        GameObject* first = MakeChild("First", root);
        GameObject* gone = MakeChild("Gone", root, {RulesMeshFilter::kClassID});
        MakeChild("Below", gone);
        GameObject* busy = MakeChild("Busy", gone, {RecordingComponent::kClassID});
        GameObject* busyChild = MakeChild("BusyChild", busy);
        GameObject* last = MakeChild("Last", root);
        const InstanceID goneID = gone->GetInstanceID();
        LogCapture log;
        if (withBusySubtree)
        {
            RecordingComponent::s_Hook = [&](RecordingComponent&, const std::string& what)
            {
                // The id check stops a later Deactivate from passing the deleted object on again.
                if (what == "Deactivate" && Alive(goneID))
                    DestroyObjectImmediate(gone);
            };
            busy->SetActive(false);
        }
        else
        {
            DestroyObjectImmediate(gone);
        }
        // Reset before the parent is deactivated and destroyed below, so that those steps run
        // without interference.
        RecordingComponent::s_Hook = nullptr;

        EXPECT_FALSE(Alive(goneID));
        Transform& parent = TransformOf(root);
        // Gone stood between First and Last, so the removal has to close the gap and keep the
        // order of the remaining two.
        ASSERT_EQ(parent.GetChildrenCount(), 2);
        EXPECT_EQ(&parent.GetChild(0), &TransformOf(first));
        EXPECT_EQ(&parent.GetChild(1), &TransformOf(last));
        // The hierarchy block is checked apart from the child list. It must have dropped the whole
        // subtree, including Busy and BusyChild, which live on in a hierarchy of their own.
        EXPECT_EQ(SlotOrder(*parent.GetHierarchy()), (std::vector<std::string>{"Root", "First", "Last"}));
        ExpectConsistentHierarchy(parent);
        if (withBusySubtree)
        {
            EXPECT_EQ(TransformOf(busy).GetParent(), nullptr);
            EXPECT_EQ(TransformOf(busyChild).GetParent(), &TransformOf(busy));
            ExpectConsistentHierarchy(TransformOf(busy));
            // Busy is a root by now, and destroying the old root would no longer reach it, so it
            // is removed here.
            DestroyObjectImmediate(busy);
        }
        else
        {
            // Without a busy subtree nothing is refused, so nothing is logged.
            EXPECT_TRUE(log.lines().empty());
        }
        // The parent's walks meet only the children it still has.
        root->SetActive(false);
        const InstanceID rootID = root->GetInstanceID();
        DestroyObjectImmediate(root);
        EXPECT_FALSE(Alive(rootID));
    }
}

// Damaged data can leave a transform inside a hierarchy without a game
// object, or naming one whose transform is another: the walks pass over it
// (reaching no game object twice), and destroying the root cuts it loose
// with what hangs below it.
TEST_P(ComponentRulesHierarchyTest, ATransformWithoutAGameObjectOfItsOwnIsPassedOverAndCutLoose)
{
    // The tree is Root, then stray, then Below. The stray transform has no game object in the
    // first round; in the second it names the root's, whose real transform is another one.
    for (const bool namesTheRoot : {false, true})
    {
        SCOPED_TRACE(namesTheRoot ? "names the root's game object" : "without a game object");
        GameObject* root = MakeGameObject("Root", {RulesMeshFilter::kClassID});
        Transform* stray = Produce<Transform>();
        stray->SetParent(&TransformOf(root), KeepLocalPose);
        GameObject* below = MakeChild("Below", root, {RulesMeshFilter::kClassID});
        // MakeChild needs a parent with a game object, so Below is created under Root and then
        // moved under the stray transform.
        TransformOf(below).SetParent(stray, KeepLocalPose);
        if (namesTheRoot)
            stray->SetGameObjectInternal(root);

        dynamic_array<Component*> found(kMemTempAlloc);
        GetComponentsInChildren(*root, true, RulesMeshFilter::kClassID, found);
        std::vector<std::string> owners;
        for (Component* component : found)
            owners.push_back(component->GetName());
        // The walk goes through the stray transform to reach Below. In the second round, trusting
        // the name alone would list Root's MeshFilter twice.
        EXPECT_EQ(owners, (std::vector<std::string>{"Root", "Below"}));

        const InstanceID rootID = root->GetInstanceID();
        DestroyObjectImmediate(root);
        EXPECT_FALSE(Alive(rootID));
        // The stray transform is not deleted with the root. It loses its parent and any game
        // object it named, so no link to the deleted root remains, and Below stays attached to it.
        EXPECT_EQ(stray->GetParent(), nullptr);
        EXPECT_EQ(stray->GetGameObjectPtr(), nullptr);
        EXPECT_EQ(TransformOf(below).GetParent(), stray);
        // Neither of these goes away with the root. Below is destroyed first as a normal game
        // object; the stray transform has no game object to be destroyed through, so it is deleted
        // on its own.
        DestroyObjectImmediate(below);
        DestroySingleObject(stray);
    }
}

INSTANTIATE_TEST_SUITE_P(OnAndOffTheDeletionThread, ComponentRulesHierarchyTest, ::testing::Bool());

TEST_F(ComponentRulesTest, HierarchyPathsAndDescriptions)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* parent = MakeChild("Parent", root);
    GameObject* self = MakeChild("Self", parent, {RulesMeshFilter::kClassID});
    Object* bundle = Object::Produce(RulesAssetBundle::kClassID);
    bundle->SetName("Bundle");

    EXPECT_EQ(GetHierarchyPath(self), "Root/Parent/Self");
    // A component gives the path of its game object; an object outside any hierarchy, such as the
    // bundle, gives an empty path and an empty message.
    EXPECT_EQ(GetHierarchyPath(self->QueryComponentExactClassID(RulesMeshFilter::kClassID)), "Root/Parent/Self");
    EXPECT_EQ(GetHierarchyPath(root), "Root");
    EXPECT_EQ(GetHierarchyPath(bundle), "");
    EXPECT_EQ(GetHierarchyPathMessage(self), "Scene hierarchy path \"Root/Parent/Self\"");
    EXPECT_EQ(GetHierarchyPathMessage(bundle), "");
    // Null is a valid argument here and is described as such.
    EXPECT_EQ(GetObjectDescription(nullptr), "null");
    EXPECT_EQ(GetObjectDescription(self), "Self (KavelEngine.GameObject)");
    EXPECT_EQ(GetObjectDescription(bundle), "Bundle (KavelEngine.AssetBundle)");
    // The search begins at the object itself, so its own Transform is found before that of its
    // parent. With no match up to the root the result is null.
    EXPECT_EQ(self->FindAncestorComponentOfExactClass(Transform::kClassID), self->QueryTransform());
    EXPECT_EQ(self->FindAncestorComponentOfExactClass(RulesCamera::kClassID), nullptr);
}

TEST_F(ComponentRulesTest, MainCameraIsTheFirstEnabledCameraTaggedMain)
{
    constexpr uint16_t kMainCameraTag = 5;
    // The disabled camera is created first and carries the tag, so a search that ignored the
    // enabled state would return it. The second is enabled but untagged, which leaves the third as
    // the one valid answer.
    GameObject* disabled = MakeGameObject("Disabled", {RulesCamera::kClassID});
    GameObject* untagged = MakeGameObject("Untagged", {RulesCamera::kClassID});
    GameObject* enabled = MakeGameObject("Enabled", {RulesCamera::kClassID});
    disabled->SetTag(kMainCameraTag);
    enabled->SetTag(kMainCameraTag);
    static_cast<Behaviour*>(disabled->QueryComponentExactClassID(RulesCamera::kClassID))->SetEnabled(false);

    EXPECT_EQ(FindMainCamera(), enabled->QueryComponentExactClassID(RulesCamera::kClassID));
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    // The search by tag looks at game objects and does not care whether their camera is enabled,
    // so it finds both tagged ones.
    EXPECT_EQ(tagged.size(), 2u);
    (void)untagged;
}

TEST_F(ComponentRulesTest, ComponentsInChildrenSkipInactiveGameObjectsButVisitTheirChildren)
{
    GameObject* root = MakeGameObject("Root", {RulesMeshFilter::kClassID});
    GameObject* inactive = MakeChild("Inactive", root, {RulesMeshFilter::kClassID});
    GameObject* below = MakeChild("Below", inactive, {RulesMeshFilter::kClassID});
    inactive->SetActive(false);

    for (bool includeInactive : {false, true})
    {
        dynamic_array<Component*> found(kMemTempAlloc);
        GetComponentsInChildren(*root, includeInactive, RulesMeshFilter::kClassID, found);
        std::vector<std::string> owners;
        for (Component* component : found)
            owners.push_back(component->GetName());
        // Below was never switched off itself, but it is inactive through its parent, so without
        // the flag it is left out too. With the flag, parents come before their children.
        EXPECT_EQ(owners, includeInactive ? (std::vector<std::string>{"Root", "Inactive", "Below"})
                                          : (std::vector<std::string>{"Root"}));
    }
    (void)below;
}

// --- Behaviour scripts through fake script-side hooks ----------------------

namespace
{
// Stands for a script class. The rules see nothing but its address, cast to ScriptingClassPtr, and
// learn the rest through the hooks. A record must therefore outlive the calls that use it. The
// parent pointers form a chain that ends at null, single names the class of which an object may
// hold just one, and required lists the scripts to be added first.
struct FakeScriptClass
{
    const char* name;
    const FakeScriptClass* parent = nullptr;
    int32_t status = 0;
    bool hasAsset = true;
    bool editorScript = false;
    const FakeScriptClass* single = nullptr;
    std::vector<const FakeScriptClass*> required = {};
};

const FakeScriptClass* AsFake(ScriptingClassPtr klass)
{
    return reinterpret_cast<const FakeScriptClass*>(klass);
}

ScriptingClassPtr AsScriptClass(const FakeScriptClass& fake)
{
    return reinterpret_cast<ScriptingClassPtr>(&fake);
}

std::map<const Component*, ScriptingClassPtr>& FakeScriptOfBehaviour()
{
    static std::map<const Component*, ScriptingClassPtr> scripts;
    return scripts;
}

ComponentScriptHooks MakeFakeComponentScriptHooks()
{
    ComponentScriptHooks hooks;
    hooks.getBehaviourScriptClass = [](const Component& behaviour) -> ScriptingClassPtr
    {
        auto it = FakeScriptOfBehaviour().find(&behaviour);
        // Null tells the rules that the component carries no script.
        return it != FakeScriptOfBehaviour().end() ? it->second : nullptr;
    };
    hooks.getClassName = [](ScriptingClassPtr klass) { return AsFake(klass)->name; };
    hooks.getClassNamespace = [](ScriptingClassPtr) { return ""; };
    hooks.isSubclassOf = [](ScriptingClassPtr klass, ScriptingClassPtr parent)
    {
        // Starts at the class itself, so a class counts as its own subclass. For SingleDerived the
        // walk visits SingleDerived and then SingleBase.
        for (const FakeScriptClass* c = AsFake(klass); c != nullptr; c = c->parent)
            if (c == AsFake(parent))
                return true;
        return false;
    };
    hooks.getScriptAsset = [](ScriptingClassPtr klass, int32_t& status, bool& editor, std::string& name)
    {
        status = AsFake(klass)->status;
        editor = AsFake(klass)->editorScript;
        name = AsFake(klass)->name;
        // False means that there is no asset behind the class; the status and the editor flag are
        // filled in either way.
        return AsFake(klass)->hasAsset;
    };
    hooks.getParentTypeDisallowingMultipleInclusion = [](ScriptingClassPtr klass)
    { return reinterpret_cast<ScriptingClassPtr>(AsFake(klass)->single); };
    hooks.getRequiredComponents = [](ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result)
    {
        // Entries are passed on as they are, including null, so that tests can see how the rules
        // treat one.
        for (const FakeScriptClass* required : AsFake(klass)->required)
            result.push_back(reinterpret_cast<ScriptingClassPtr>(required));
    };
    hooks.setBehaviourScript = [](Component& behaviour, ScriptingClassPtr klass)
    { FakeScriptOfBehaviour()[&behaviour] = klass; };
    return hooks;
}

// Like ComponentClassNames, but a behaviour with a script appears under the script's name. All
// script behaviours share one class, so their class names could not tell them apart.
std::vector<std::string> ScriptNamesOn(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        auto it = FakeScriptOfBehaviour().find(gameObject.GetComponentPtrAtIndex(i));
        names.push_back(it != FakeScriptOfBehaviour().end()
                            ? AsFake(it->second)->name
                            : Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
    }
    return names;
}
} // namespace

class ComponentRulesScriptTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        // Cleared before the hooks are set, so that the rules never see entries from an earlier
        // test.
        FakeScriptOfBehaviour().clear();
        const ComponentScriptHooks hooks = MakeFakeComponentScriptHooks();
        SetComponentScriptHooks(&hooks);
    }
};

TEST_F(ComponentRulesScriptTest, ARequirementCycleAddsEachScriptOnce)
{
    FakeScriptClass first{"First"};
    FakeScriptClass second{"Second"};
    FakeScriptClass unknown{"WithoutAsset"};
    unknown.hasAsset = false;
    // First needs Second and Second needs First, so following requirements without noticing the
    // repeat would not end. The null entry and the class without an asset must be passed over
    // without making the add fail.
    first.required = {&second, nullptr, &unknown};
    second.required = {&first};
    GameObject* gameObject = MakeGameObject("Scripted");

    std::string error;
    Component* added = AddComponent(*gameObject, kMonoBehaviourClassID, AsScriptClass(first), &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(FakeScriptOfBehaviour()[added], AsScriptClass(first));
    // Second is added ahead of First, as a requirement is, and its own need for First does not
    // produce another First.
    EXPECT_EQ(ScriptNamesOn(*gameObject), (std::vector<std::string>{"Transform", "Second", "First"}));
    // The fake namespace is empty, so the script's name stands without a prefix.
    EXPECT_EQ(GetObjectDescription(added), "Scripted (First)");
}

TEST_F(ComponentRulesScriptTest, ScriptStatusAndOneOfAKindRefusals)
{
    FakeScriptClass base{"SingleBase"};
    FakeScriptClass derived{"SingleDerived", &base};
    // Both classes name SingleBase as the kind that may occur once, so they exclude each other as
    // well as themselves.
    base.single = &base;
    derived.single = &base;
    GameObject* gameObject = MakeGameObject("Scripted");
    // Puts the derived script in place first; the refusals at the end of the test depend on it.
    ASSERT_NE(AddComponent(*gameObject, kMonoBehaviourClassID, AsScriptClass(derived), nullptr), nullptr);

    const struct
    {
        int32_t status;
        bool editor;
        // The message follows from the status together with the editor flag: -5 gives the
        // editor-folder text with the flag set and the interface text without it. For -3 the file
        // name message is expected even though the flag is set.
        const char* message;
    } statuses[] = {
        {-3, true,
         "Can't add script behaviour Broken. The scripts file name does not match the name of the class "
         "defined in the script!"},
        {-5, true,
         "Can't add script behaviour Broken because it is an editor script. To attach a script it needs to "
         "be outside the 'Editor' folder."},
        {-5, false, "Can't add script behaviour Broken. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour Broken. The script class can't be abstract!"},
        {-1, false,
         "Script Broken has not finished compilation yet. Please wait until compilation of the script has "
         "finished and try again."},
        {-6, false, "Can't add script behaviour Broken. Generic MonoBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
    };
    for (const auto& c : statuses)
    {
        FakeScriptClass broken{"Broken"};
        broken.status = c.status;
        broken.editorScript = c.editor;
        std::string error;
        EXPECT_EQ(AddComponent(*gameObject, kMonoBehaviourClassID, AsScriptClass(broken), &error), nullptr);
        EXPECT_EQ(error, c.message);
    }

    std::string error;
    EXPECT_EQ(AddComponent(*gameObject, kMonoBehaviourClassID, AsScriptClass(base), &error), nullptr);
    // The text names the script being added and the one already present. The second line names the
    // class that sets the limit, and it is there when that class differs from either of the two.
    EXPECT_EQ(error, "Can't add 'SingleBase' to Scripted because a 'SingleDerived' is already added to the game "
                     "object!\nA GameObject can only contain one 'SingleBase' component.");
    EXPECT_EQ(AddComponent(*gameObject, kMonoBehaviourClassID, AsScriptClass(derived), &error), nullptr);
    EXPECT_EQ(error, "Can't add 'SingleDerived' to Scripted because a 'SingleDerived' is already added to the game "
                     "object!\nA GameObject can only contain one 'SingleBase' component.");
    // Just the Transform and the first script: none of the refused adds left a component behind.
    EXPECT_EQ(gameObject->GetComponentCount(), 2);

    GameObject* other = MakeGameObject("Other");
    ASSERT_NE(AddComponent(*other, kMonoBehaviourClassID, AsScriptClass(base), nullptr), nullptr);
    EXPECT_EQ(AddComponent(*other, kMonoBehaviourClassID, AsScriptClass(base), &error), nullptr);
    // Here the added script, the present one and the limiting class are all SingleBase, so the
    // second line is omitted.
    EXPECT_EQ(error, "Can't add 'SingleBase' to Other because a 'SingleBase' is already added to the game object!");
}

TEST_F(ComponentRulesTest, BroadcastReachesActiveGameObjectsAndSurvivesHandlersThatDestroyOthers)
{
    GameObject* first = MakeGameObject("First", {RecordingComponent::kClassID});
    GameObject* second = MakeGameObject("Second", {RecordingComponent::kClassID});
    // The last argument creates the object inactive, so the broadcast must not reach it.
    MakeGameObject("Inactive", {RecordingComponent::kClassID}, false);
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& what)
    {
        if (what != "OnLayersChanged")
            return;
        // Whichever object is reached first destroys the other, so the test does not depend on the
        // order of delivery.
        GameObject* other = &component.GetGameObject() == first ? second : first;
        if (Object::FindInIDMap(other->GetInstanceID()) != nullptr)
            DestroyObjectImmediate(other);
    };
    // Drops the deliveries from the set-up, leaving the broadcast's own to be counted.
    Take();
    MessageData none;
    SendMessageToEveryone(kOnLayersChanged, none);
    RecordingComponent::s_Hook = nullptr;

    const std::vector<Delivery> reached = Take("OnLayersChanged");
    // One delivery proves both points: the object destroyed on the way was not called afterwards,
    // and the inactive one was left out.
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_NE(reached[0].gameObject, "Inactive");
}
