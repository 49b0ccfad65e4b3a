/*
 * Starts the object model for clip tests and supplies the helpers declared in the header. SetUp
 * hands in class callbacks, runs the start-up steps in a fixed order, installs the humanoid table
 * and opens an active scene. From then on, motion messages that reach a MotionUser are appended to
 * the shared Deliveries list, which a test can read. TearDown takes the humanoid table out again
 * before the base fixture cleans up.
 */
#include "Runtime/Animation/Tests/ClipTestSupport.h"

#include "Runtime/Animation/AnimationInstall.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace animation_test
{

void MotionUser::RegisterClass()
{
    // The parent type has to be known before MotionUser can name it, and Component may or may not
    // have been registered by then.
    if (Object::GetClassType(Component::kClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "MotionUser",
                              static_cast<int32_t>(sizeof(MotionUser)), &ConstructObjectOfClass<MotionUser>, false);
}

namespace
{
void RecordMotionMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    // Stores the message name, the name of the receiver's owner and the payload cut to 32 bits, in
    // order of arrival.
    Deliveries().push_back(
        {GetMessageHandlerPtr()->GetMessageName(messageID), OwnerName(receiver), static_cast<int32_t>(data.data)});
}
} // namespace

void MotionUser::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMotion, &RecordMotionMessage, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidDeleteMotion, &RecordMotionMessage, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyAnimatorController, &RecordMotionMessage, 0);
}

// Compares the hash with each name in turn, and the position in the list is the result. A new name
// belongs at the end, as an insertion would shift the indices after it. An unknown hash gives -1.
int32_t TestHumanValueIndex(uint32_t hash)
{
    static const char* const kNames[] = {
        "MotionT.x", "MotionT.y", "MotionT.z",        "MotionQ.x",        "MotionQ.y", "MotionQ.z",
        "MotionQ.w", "RootT.x",   "RootT.y",          "RootT.z",          "RootQ.x",   "RootQ.y",
        "RootQ.z",   "RootQ.w",   "Spine Front-Back", "Chest Left-Right",
    };
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kNames)); ++i)
        if (AnimationNameHash(kNames[i]) == hash)
            return i;
    return -1;
}

void ClipTest::SetUp()
{
    // The list outlives a single test, so entries from the test before are dropped first.
    Deliveries().clear();
    // The callbacks are collected here and run for all classes together further down. This SetUp
    // does the whole start-up itself and does not call the one of GameObjectTest.
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                           nullptr, nullptr);
    RegisterClassCallbacks(RuntimeAnimatorController::kClassID, &RuntimeAnimatorController::RegisterClass, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClass,
                           &AnimatorController::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(MotionUser::kClassID, &MotionUser::RegisterClass, &MotionUser::InitializeClass, nullptr,
                           nullptr);
    Object::RegisterAllClasses();
    // Message handling must be up before the classes initialize, since MotionUser::InitializeClass
    // registers handlers. Resolving comes last, when the handlers are in.
    MessageHandler::Initialize();
    Object::InitializeAllClasses();
    Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();
    SetHumanValueIndexFunction(&TestHumanValueIndex);
    m_Scene = GetRuntimeSceneManager().CreateScene("Assets/Main.scene", "Main", 0);
    m_Scene->SetLoadState(kSceneLoaded);
    GetRuntimeSceneManager().SetActiveScene(m_Scene);
}

void ClipTest::TearDown()
{
    // The function pointer is global, so it is cleared to keep later tests from using this table.
    SetHumanValueIndexFunction(nullptr);
    GameObjectTest::TearDown();
}

AnimationClip* ClipTest::NewClip(const char* name)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    return clip;
}

bool ClipTest::ReadClip(AnimationClip& clip, const tools::BuiltObject& stored, uint32_t flags)
{
    // A true result means corrupted data, so callers check a good read with ASSERT_FALSE.
    return ReadAgainstStoredTree(
        stored, flags, [&](ConvertingBinaryReader& reader) { clip.TransferReadConverting(reader); }, kMemAnimation);
}

} // namespace animation_test
