/*
 * Supplies the binding tests with script classes, the native classes behind them and the managers
 * they need. The RegisterClass functions describe each script class, RegisterObjectBindingImage
 * gathers them into one assembly image, and a static initializer declares that image before the
 * runtime starts. SetUp then has the mono manager open the image by name, puts a tag manager in
 * its slot and registers the bindings.
 */
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>

namespace objbind_test
{
void IQueryTarget::RegisterClass(ClassBuilder<IQueryTarget>&) {}
void QueryLightClass::RegisterClass(ClassBuilder<QueryLightClass>& c)
{
    c.extends<scripting_test::Behaviour>();
    c.implements<IQueryTarget>();
}
void UnknownComponentClass::RegisterClass(ClassBuilder<UnknownComponentClass>& c)
{
    c.extends<scripting_test::Component>();
}
void QueryBase::RegisterClass(ClassBuilder<QueryBase>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
}
void QueryDerived::RegisterClass(ClassBuilder<QueryDerived>& c)
{
    c.extends<QueryBase>();
    c.implements<IQueryTarget>();
}
void Pinger::OnPing(srt::Object* value)
{
    // The cast to String is unchecked, so a message sent to Pinger must carry a string or null.
    // Null is recorded as "OnPing:null".
    behaviour_test::Record(this, "OnPing:" + (value != nullptr ? StringToUTF8(static_cast<String*>(value)) : "null"));
}
void Pinger::RegisterClass(ClassBuilder<Pinger>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&Pinger::OnPing>("OnPing");
}
void SelfDestroyer::OnPing(srt::Object*)
{
    // Recorded before the destruction, which takes this component's native side away while its
    // method is still running.
    behaviour_test::Record(this, "OnPing");
    // The script object's cached pointer is its native component, and through that the owning game
    // object is reached. Nothing may use the pointer after the next call.
    auto* behaviour = static_cast<::Component*>(ScriptingObjectGetCachedPtr(reinterpret_cast<Obj>(this)));
    DestroyObjectFromScriptingImmediate(behaviour->GetGameObjectPtr());
}
void SelfDestroyer::RegisterClass(ClassBuilder<SelfDestroyer>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&SelfDestroyer::OnPing>("OnPing");
}

namespace
{
void RegisterObjectBindingImage(ImageBuilder& image)
{
    image.add<IQueryTarget>("Game", "IQueryTarget");
    image.add<QueryLightClass>("KavelEngine", "QueryLight");
    image.add<UnknownComponentClass>("KavelEngine", "UnknownComponent");
    image.add<QueryBase>("", "QueryBase");
    image.add<QueryDerived>("Game", "QueryDerived");
    image.add<Pinger>("", "Pinger");
    image.add<SelfDestroyer>("", "SelfDestroyer");
    image.add_generic<ComponentList>();
}
const ImageRegistration kObjectBindingImage[] = {&RegisterObjectBindingImage};
// Declared at program start so that the runtime, started once, has it.
const bool g_ObjectBindingImageAtStart =
    (DeclareImage("ObjectBindings.dll", kObjectBindingImage, 1), true);
} // namespace

void ObjectBindingTest::SetUp()
{
    // Both classes are registered ahead of the base SetUp, so they are in place for whatever it
    // sets up from the registered classes. Later code produces them by class ID.
    RegisterClassCallbacks(QueryLight::kClassID, &QueryLight::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
    ScriptBehaviourTest::SetUp();
    // A skip or fatal failure in the base SetUp still returns here normally, so it has to be
    // checked before m_Manager is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    if (ClassOf<Pinger>() == nullptr)
        GTEST_SKIP() << "the runtime started without the object binding image";
    // The names must be set before the wake call, which opens the listed assemblies and builds the
    // class maps. The last one must equal the name passed to DeclareImage.
    m_Manager->SetAssemblyNames(
        {"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll", "ObjectBindings.dll"});
    m_Manager->AwakeAfterLoad(0);
    m_Tags = static_cast<TagManager*>(::Object::Produce(TagManager::kClassID));
    m_Tags->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTagManager, m_Tags);
    RegisterBindingList();
}

void ObjectBindingTest::TearDown()
{
    ScriptBehaviourTest::TearDown();
    // m_Tags is still null when SetUp returned early, and then the slot was not filled by this
    // fixture.
    if (m_Tags != nullptr)
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
}

GameObject* ObjectBindingTest::MakeChild(const char* name, GameObject& parent, bool active)
{
    GameObject* child = MakeGameObject(name, active);
    child->QueryTransform()->SetParent(parent.QueryTransform(), KeepLocalPose);
    return child;
}

QueryLight* ObjectBindingTest::AddLight(GameObject& gameObject)
{
    auto* light = static_cast<QueryLight*>(::Object::Produce(QueryLight::kClassID));
    // Defaults are set before attaching, so the game object does not receive a half-initialized
    // component.
    light->ResetToDefaults();
    gameObject.AddComponentInternal(light);
    return light;
}

Obj ObjectBindingTest::WrapperOf(::Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

Obj ObjectBindingTest::Str(const char* text)
{
    // The length counts bytes, not characters: in UTF-8, "Héros" has five characters but a length
    // of 6.
    return ScriptingStringNewUTF16(text, std::strlen(text));
}

std::string ObjectBindingTest::Text(Obj string)
{
    // A null string gives "<null>", which keeps it apart from the text "null" that the ToString
    // binding returns.
    return string != nullptr ? ScriptingStringToUTF8(string) : "<null>";
}
} // namespace objbind_test
