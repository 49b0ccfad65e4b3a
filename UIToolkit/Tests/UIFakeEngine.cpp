#include "UIToolkit/Tests/UIFakeEngine.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/UIToolkitImage.h"

#include <algorithm>

namespace uitest
{
namespace
{
using KavelEngine::Component;
using kvapi::FromBinding;

scriptapi_test::FakeNativeObject g_UiNativeObject{0, 1};

// The toolkit's image, once for every test file of the suite.
const bool g_UiToolkitImageDeclared = (kvui::DeclareUIToolkitImage(), true);

bool UiFakeActiveInHierarchyOf(UiNode* node)
{
    for (; node != nullptr; node = node->parent)
        if (!node->active)
            return false;
    return true;
}

bool UiFakeActiveInHierarchy(ScriptingObject* go)
{
    return UiFakeActiveInHierarchyOf(Ui().nodeOf.at(FromBinding(go)));
}
ScriptingObject* UiFakeGameObjectTransform(ScriptingObject* go)
{
    return kvapi::ToBinding(Ui().nodeOf.at(FromBinding(go))->transform);
}
ScriptingObject* UiFakeComponentTransform(ScriptingObject* component)
{
    return kvapi::ToBinding(Ui().nodeOf.at(FromBinding(component))->transform);
}
ScriptingObject* UiFakeOwner(ScriptingObject* component)
{
    return kvapi::ToBinding(Ui().nodeOf.at(FromBinding(component))->gameObject);
}
ScriptingObject* UiFakeParent(ScriptingObject* transform)
{
    UiNode* parent = Ui().nodeOf.at(FromBinding(transform))->parent;
    return parent != nullptr ? kvapi::ToBinding(parent->transform) : nullptr;
}
ScriptingObject* UiFakeComponents(ScriptingObject* go, ScriptingObject* type, bool, bool, bool, bool,
                                  ScriptingObject* list)
{
    UiNode* node = Ui().nodeOf.at(FromBinding(go));
    if (Ui().recordQueries)
        Ui().queried.push_back(Ui().names[node->gameObject]);
    const srt::Class* klass = srt::ClassFromSystemType(FromBinding(type));
    auto* results = FromBinding<srt::List<KavelEngine::Ref<Component>>>(list);
    for (Component* component : node->components)
        if (srt::ClassIsSubclassOf(component->klass, klass))
            results->Add(component);
    return nullptr;
}
// The list is emptied first, as the engine does.
void UiFakeComponentComponents(ScriptingObject* component, ScriptingObject* type, ScriptingObject* list)
{
    FromBinding<srt::List<KavelEngine::Ref<Component>>>(list)->Clear();
    UiNode* node = Ui().nodeOf.at(FromBinding(component));
    UiFakeComponents(kvapi::ToBinding(node->gameObject), type, false, false, true, false, list);
}
void UiFakeFastPath(ScriptingObject* go, ScriptingObject* type, void* oneFurther)
{
    const srt::Class* klass = srt::ClassFromSystemType(FromBinding(type));
    srt::Object* found = nullptr;
    for (Component* component : Ui().nodeOf.at(FromBinding(go))->components)
        if (srt::ClassIsSubclassOf(component->klass, klass) && found == nullptr)
            found = component;
    static_cast<srt::Object**>(oneFurther)[-1] = found;
}
// A component asks on behalf of its game object.
void UiFakeComponentFastPath(ScriptingObject* component, ScriptingObject* type, void* oneFurther)
{
    UiFakeFastPath(kvapi::ToBinding(Ui().nodeOf.at(FromBinding(component))->gameObject), type, oneFurther);
}
ScriptingObject* UiFakeAdd(ScriptingObject* go, ScriptingObject* type)
{
    UiNode* node = Ui().nodeOf.at(FromBinding(go));
    auto* component = UiKeep(static_cast<Component*>(srt::ObjectNew(srt::ClassFromSystemType(FromBinding(type)))));
    component->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_UiNativeObject);
    node->components.push_back(component);
    Ui().nodeOf[component] = node;
    Ui().enabled[component] = true;
    return kvapi::ToBinding(component);
}
bool UiFakeEnabled(ScriptingObject* behaviour)
{
    return Ui().enabled[FromBinding(behaviour)];
}
bool UiFakeActiveAndEnabled(ScriptingObject* behaviour)
{
    srt::Object* self = FromBinding(behaviour);
    return Ui().enabled[self] && UiFakeActiveInHierarchyOf(Ui().nodeOf.at(self));
}
ScriptingObject* UiFakeName(ScriptingObject* object)
{
    return kvapi::ToBinding(srt::StringNew(Ui().names[FromBinding(object)].c_str()));
}
void UiFakeLogException(ScriptingObject* exception, ScriptingObject* context)
{
    Ui().logged.push_back("exception:" + srt::ExceptionGetMessage(FromBinding(exception)));
    Ui().logContext.push_back(FromBinding(context));
}
void UiFakeLog(int32_t, ScriptingObject* message, ScriptingObject* context)
{
    Ui().logged.push_back("log:" + srt::StringToUTF8(FromBinding<srt::String>(message)));
    Ui().logContext.push_back(FromBinding(context));
}
int32_t UiFakeChildCount(ScriptingObject* transform)
{
    return static_cast<int32_t>(Ui().nodeOf.at(FromBinding(transform))->children.size());
}
ScriptingObject* UiFakeGetChild(ScriptingObject* transform, int32_t index)
{
    return kvapi::ToBinding(Ui().nodeOf.at(FromBinding(transform))->children.at(static_cast<size_t>(index))->transform);
}
void UiFakeGetRect(ScriptingObject* rect, float* value)
{
    const float* r = Ui().nodeOf.at(FromBinding(rect))->rect;
    std::copy(r, r + 4, value);
}
float UiFakeDeltaTime()
{
    return Ui().deltaTime;
}
float UiFakeUnscaledDeltaTime()
{
    return Ui().unscaledDeltaTime;
}
// The engine runs a coroutine's first step at once.
ScriptingObject* UiFakeStartCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    auto* iterator = UiKeep(static_cast<srt::ScriptIterator*>(FromBinding(routine)));
    if (iterator->MoveNext())
        Ui().coroutines.push_back(iterator);
    return nullptr;
}
void UiFakeStopCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    auto& list = Ui().coroutines;
    list.erase(std::remove(list.begin(), list.end(), FromBinding(routine)), list.end());
}
float UiFakeCameraDepth(ScriptingObject* camera)
{
    return Ui().cameraDepth[FromBinding(camera)];
}
// Layers later in the list have greater values: here the id's negation.
int32_t UiFakeLayerValue(int32_t id)
{
    return -id;
}

void RegisterUiFakeBindings()
{
    srt::RegisterInternalCall("KavelEngine.GameObject::get_activeInHierarchy", &UiFakeActiveInHierarchy);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_transform", &UiFakeGameObjectTransform);
    srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &UiFakeOwner);
    srt::RegisterInternalCall("KavelEngine.Component::get_transform", &UiFakeComponentTransform);
    srt::RegisterInternalCall("KavelEngine.Transform::get_parentInternal", &UiFakeParent);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentsInternal", &UiFakeComponents);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &UiFakeFastPath);
    srt::RegisterInternalCall("KavelEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
                              &UiFakeComponentComponents);
    srt::RegisterInternalCall("KavelEngine.GameObject::Internal_AddComponentWithType", &UiFakeAdd);
    srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &UiFakeComponentFastPath);
    srt::RegisterInternalCall("KavelEngine.Behaviour::get_enabled", &UiFakeEnabled);
    srt::RegisterInternalCall("KavelEngine.Behaviour::get_isActiveAndEnabled", &UiFakeActiveAndEnabled);
    srt::RegisterInternalCall("KavelEngine.Object::get_name", &UiFakeName);
    srt::RegisterInternalCall("KavelEngine.Object::ToString", &UiFakeName);
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_LogException", &UiFakeLogException);
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &UiFakeLog);
    srt::RegisterInternalCall("KavelEngine.Transform::get_childCount()", &UiFakeChildCount);
    srt::RegisterInternalCall("KavelEngine.Transform::GetChild(System.Int32)", &UiFakeGetChild);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_rect(KavelEngine.Rect&)", &UiFakeGetRect);
    srt::RegisterInternalCall("KavelEngine.Time::get_deltaTime", &UiFakeDeltaTime);
    srt::RegisterInternalCall("KavelEngine.Time::get_unscaledDeltaTime", &UiFakeUnscaledDeltaTime);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine_Auto", &UiFakeStartCoroutine);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", &UiFakeStopCoroutine);
    srt::RegisterInternalCall("KavelEngine.Camera::get_depth", &UiFakeCameraDepth);
    srt::RegisterInternalCall("KavelEngine.SortingLayer::GetLayerValueFromID", &UiFakeLayerValue);
}
} // namespace

UiFakeState& Ui()
{
    static UiFakeState* state = new UiFakeState();
    return *state;
}

bool StartUiFakeEngine()
{
    static const bool registered = (RegisterUiFakeBindings(), true);
    (void)registered;
    return g_UiToolkitImageDeclared && scriptapi_test::StartScriptAPIRuntime();
}

void ResetUiFakeLog()
{
    Ui().logged.clear();
    Ui().logContext.clear();
    Ui().queried.clear();
    Ui().coroutines.clear();
}

const void* UiNative()
{
    return &g_UiNativeObject;
}

namespace
{
UiNode* UiMakeNodeWith(const char* name, UiNode* parent, bool active, KavelEngine::Transform* transform)
{
    auto* node = new UiNode();
    node->gameObject = UiKeep(scriptapi_test::NewWrapper<KavelEngine::GameObject>(UiNative()));
    node->transform = UiKeep(transform);
    if (parent != nullptr)
        parent->children.push_back(node);
    node->parent = parent;
    node->active = active;
    Ui().nodeOf[node->gameObject] = node;
    Ui().nodeOf[node->transform] = node;
    Ui().names[node->gameObject] = name;
    Ui().names[node->transform] = name;
    return node;
}
} // namespace

UiNode* UiMakeNode(const char* name, UiNode* parent, bool active)
{
    return UiMakeNodeWith(name, parent, active, scriptapi_test::NewWrapper<KavelEngine::Transform>(UiNative()));
}

UiNode* UiMakeRectNode(const char* name, UiNode* parent, bool active)
{
    UiNode* node =
        UiMakeNodeWith(name, parent, active, scriptapi_test::NewWrapper<KavelEngine::RectTransform>(UiNative()));
    // A rect transform is a component of its object, as the engine lists it.
    node->components.insert(node->components.begin(), node->transform);
    return node;
}

void UiStepCoroutines()
{
    std::vector<srt::ScriptIterator*> running = Ui().coroutines;
    Ui().coroutines.clear();
    for (srt::ScriptIterator* iterator : running)
        if (iterator->MoveNext())
            Ui().coroutines.push_back(iterator);
}
} // namespace uitest
