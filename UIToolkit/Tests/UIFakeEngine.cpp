/*
 * Stands in for the native engine in UI tests: free functions take the place of the engine's
 * internal calls and answer from one in-memory state, Ui(). StartUiFakeEngine registers them once
 * and then starts the script runtime; after that, wrapper calls land here. Objects are found
 * through nodeOf, which maps game objects and components to a UiNode holding parent, children,
 * components and geometry. Tests build nodes with the UiMake functions, set values in Ui() by
 * hand, and read back what the fakes recorded. The state lasts for the whole process;
 * ResetUiFakeLog clears a few of its lists.
 */
#include "UIToolkit/Tests/UIFakeEngine.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/UIToolkitImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

// The engine's record names the bindings exchange by address.
struct Rectf;
// Declared and left incomplete, as the fakes handle these records through pointers and cast them
// to float arrays or, for the matrix, to the script-side Matrix4x4.
struct ColorRGBA;
struct Matrix4x4f;
struct Ray;

namespace uitest
{
namespace
{
using KavelEngine::Component;
using kvapi::FromBinding;

// One native object serves for every wrapper made here. What counts is that m_NativePtr is not
// zero, which marks a wrapper as alive; setting it to zero marks it destroyed.
scriptapi_test::FakeNativeObject g_UiNativeObject{0, 1};

// The toolkit's image, once for every test file of the suite.
const bool g_UiToolkitImageDeclared = (kvui::DeclareUIToolkitImage(), true);

// Walks from the node to the root, so one inactive ancestor is enough for false. A null node gives
// true.
bool UiFakeActiveInHierarchyOf(UiNode* node)
{
    for (; node != nullptr; node = node->parent)
        if (!node->active)
            return false;
    return true;
}

// nodeOf.at throws std::out_of_range for an object the fake was not told about, so a test that
// forgot to register one stops here instead of going on with a made-up answer.
bool UiFakeActiveInHierarchy(ScriptingObject* go)
{
    return UiFakeActiveInHierarchyOf(Ui().nodeOf.at(FromBinding(go)));
}
// Read from the node on each call, because UiFakeAdd can replace a plain transform by a rect
// transform.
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
// A root has no parent node and answers null, which ends upward walks in the calling code.
ScriptingObject* UiFakeParent(ScriptingObject* transform)
{
    UiNode* parent = Ui().nodeOf.at(FromBinding(transform))->parent;
    return parent != nullptr ? kvapi::ToBinding(parent->transform) : nullptr;
}
// With recursive and reverse set, the object and its ancestors, nearest
// first; with recursive alone, its descendants too; inactive objects only
// when asked for.
ScriptingObject* UiFakeComponents(ScriptingObject* go, ScriptingObject* type, bool, bool recursive,
                                  bool includeInactive, bool reverse, ScriptingObject* list)
{
    // Matches are appended to the caller's list without clearing it, and results already in the
    // list stay in front.
    UiNode* node = Ui().nodeOf.at(FromBinding(go));
    // Recorded on request only, by the object's name, so tests can check which objects were
    // searched and in what order.
    if (Ui().recordQueries)
        Ui().queried.push_back(Ui().names[node->gameObject]);
    const srt::Class* klass = srt::ClassFromSystemType(FromBinding(type));
    auto* results = FromBinding<srt::List<KavelEngine::Ref<Component>>>(list);
    // An explicit stack replaces recursion. The node on top is handled, then its children are
    // stacked.
    if (recursive && !reverse)
    {
        // The object and its descendants, depth first in child order.
        std::vector<UiNode*> pending{node};
        while (!pending.empty())
        {
            UiNode* at = pending.back();
            pending.pop_back();
            // Skipping happens before the children are stacked, so an inactive object hides its
            // whole subtree and not just its own components.
            if (!includeInactive && !at->active)
                continue;
            for (Component* component : at->components)
                if (srt::ClassIsSubclassOf(component->klass, klass))
                    results->Add(component);
            // Children go on in reverse so that the first one is popped next. With children A and
            // B the stack gets B, then A; A and its descendants are finished before B is looked
            // at.
            pending.insert(pending.end(), at->children.rbegin(), at->children.rend());
        }
        // The list is the result; the return value stays null on both ways out.
        return nullptr;
    }
    // Without recursive the step yields null and the loop handles the object alone. With recursive
    // and reverse it climbs to the root.
    for (UiNode* at = node; at != nullptr; at = recursive && reverse ? at->parent : nullptr)
    {
        // Unlike the search downwards, an inactive object is passed over here but the climb goes
        // on to its parent. A plain query on one object ignores the active flag altogether.
        if (recursive && !includeInactive && !at->active)
            continue;
        for (Component* component : at->components)
            if (srt::ClassIsSubclassOf(component->klass, klass))
                results->Add(component);
    }
    return nullptr;
}
// The list is emptied first, as the engine does.
void UiFakeComponentComponents(ScriptingObject* component, ScriptingObject* type, ScriptingObject* list)
{
    // UiFakeComponents only appends, so a list reused by the caller would otherwise keep the
    // matches of its last query.
    FromBinding<srt::List<KavelEngine::Ref<Component>>>(list)->Clear();
    UiNode* node = Ui().nodeOf.at(FromBinding(component));
    // The component's game object is searched alone, not recursively, and inactive objects are
    // included.
    UiFakeComponents(kvapi::ToBinding(node->gameObject), type, false, false, true, false, list);
}
// Takes the first match in component order; the found == nullptr test keeps later ones from
// replacing it.
void UiFakeFastPath(ScriptingObject* go, ScriptingObject* type, void* oneFurther)
{
    const srt::Class* klass = srt::ClassFromSystemType(FromBinding(type));
    srt::Object* found = nullptr;
    for (Component* component : Ui().nodeOf.at(FromBinding(go))->components)
        if (srt::ClassIsSubclassOf(component->klass, klass) && found == nullptr)
            found = component;
    // The caller passes the address one pointer past its result slot, so the slot is at index -1.
    // It is written without a match too, as null, so no old value is left in it.
    static_cast<srt::Object**>(oneFurther)[-1] = found;
}
// A component asks on behalf of its game object.
void UiFakeComponentFastPath(ScriptingObject* component, ScriptingObject* type, void* oneFurther)
{
    UiFakeFastPath(kvapi::ToBinding(Ui().nodeOf.at(FromBinding(component))->gameObject), type, oneFurther);
}
// A script method without arguments, when the class has one.
void UiFakeSend(srt::Object* target, const char* method)
{
    // A class without the method is passed over in silence, so callers can send Awake or OnEnable
    // to any script. The lookup asks for zero arguments, so an overload with parameters is not
    // taken.
    if (const srt::Method* m = srt::ClassGetMethodByName(target->klass, method, 0))
    {
        // Exceptions are caught by the invoke and logged, so one failing script method does not
        // stop the test or the messages that follow it.
        srt::Object* exception = nullptr;
        srt::MethodInvoke(m, target, nullptr, &exception, false);
        if (exception != nullptr)
            Ui().logged.push_back("exception:" + srt::ExceptionGetMessage(exception));
    }
}
// Makes the object and its records but runs no constructor: UiFakeAdd sends .ctor afterwards,
// while cloning copies the source's memory over it. The component takes its game object's name and
// starts enabled.
Component* UiFakeNewComponent(UiNode* node, const srt::Class* klass)
{
    auto* component = UiKeep(static_cast<Component*>(srt::ObjectNew(klass)));
    // Set before anything else can see the component; with a zero pointer it would count as
    // destroyed.
    component->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_UiNativeObject);
    node->components.push_back(component);
    Ui().nodeOf[component] = node;
    Ui().names[component] = Ui().names[node->gameObject];
    Ui().enabled[component] = true;
    return component;
}
// A rect transform takes the place of a plain transform; a script component
// gets its field initialisers and, on an active object, Awake and OnEnable.
ScriptingObject* UiFakeAdd(ScriptingObject* go, ScriptingObject* type)
{
    // The three cases: a rect transform replaces the node's transform, a script component first
    // gets the components it requires, and another engine component is simply made.
    UiNode* node = Ui().nodeOf.at(FromBinding(go));
    const srt::Class* klass = srt::ClassFromSystemType(FromBinding(type));
    if (klass == srt::ClassOf<KavelEngine::RectTransform>())
    {
        auto* rect = UiKeep(scriptapi_test::NewWrapper<KavelEngine::RectTransform>(UiNative()));
        // The old transform loses its lookup entry and its native pointer, so code still holding
        // it sees a destroyed object, and nodeOf.at throws for it.
        Ui().nodeOf.erase(node->transform);
        node->transform->m_NativePtr.value = 0;
        node->transform = rect;
        // At the front, where the engine lists an object's transform.
        node->components.insert(node->components.begin(), rect);
        // From here on the node's rectangle and offset are worked out from anchors, pivot and size
        // delta instead of being read from rect and position.
        node->layout = true;
        Ui().nodeOf[rect] = node;
        Ui().names[rect] = Ui().names[node->gameObject];
        return kvapi::ToBinding(rect);
    }
    // Required components are added before the component itself, so that its Awake and OnEnable
    // can already find them. A class without requirements gives a null array and skips the loop.
    if (srt::ClassIsSubclassOf(klass, srt::ClassOf<KavelEngine::MonoBehaviour>()))
        if (srt::Array<srt::SystemType*>* required = KavelEngine::AttributeHelperEngine::GetRequiredComponents(
                kvapi::TypeObjectOf(klass)))
            for (intptr_t i = 0; i < required->Length(); ++i)
            {
                // An entry may be null; need is then null too, and nothing is added for it.
                srt::SystemType* type = (*required)[i];
                const srt::Class* need = type != nullptr ? srt::ClassFromSystemType(type) : nullptr;
                // Looked up afresh for each entry, since an earlier entry may have brought the
                // component in. One of a derived class satisfies the requirement as well.
                const bool present = std::any_of(node->components.begin(), node->components.end(), [&](Component* c)
                                                 { return need != nullptr && srt::ClassIsSubclassOf(c->klass, need); });
                // The call recurses, so the requirements of a required component are added too,
                // each with its own Awake and OnEnable.
                if (need != nullptr && !present)
                    UiFakeAdd(go, kvapi::ToBinding(type));
            }
    Component* component = UiFakeNewComponent(node, klass);
    if (srt::ClassIsSubclassOf(klass, srt::ClassOf<KavelEngine::MonoBehaviour>()))
    {
        UiFakeSend(component, ".ctor");
        // On an inactive object the script gets its constructor alone. UiFakeSetActive just
        // changes the flag, so a test that activates the object later has to send Awake and
        // OnEnable itself.
        if (UiFakeActiveInHierarchyOf(node))
        {
            UiFakeSend(component, "Awake");
            UiFakeSend(component, "OnEnable");
        }
    }
    return kvapi::ToBinding(component);
}
// Takes the first entry of a downward search that starts with the object itself, so its own
// component wins over a child's. Null when nothing matches.
ScriptingObject* UiFakeComponentInChildren(ScriptingObject* go, ScriptingObject* type, bool includeInactive)
{
    auto* list = kvapi::NewObject<srt::List<KavelEngine::Ref<Component>>>();
    // NewObject leaves the constructor to the caller; the list needs it before the first Add.
    list->ctor();
    UiFakeComponents(go, type, false, true, includeInactive, false, kvapi::ToBinding(list));
    return list->get_Count() > 0 ? kvapi::ToBinding(list->get_Item(0).object()) : nullptr;
}
// The same for the upward search, again starting with the object itself. includeInactive is false,
// so inactive objects on the way are passed over.
ScriptingObject* UiFakeComponentInParent(ScriptingObject* go, ScriptingObject* type)
{
    auto* list = kvapi::NewObject<srt::List<KavelEngine::Ref<Component>>>();
    list->ctor();
    UiFakeComponents(go, type, false, true, false, true, kvapi::ToBinding(list));
    return list->get_Count() > 0 ? kvapi::ToBinding(list->get_Item(0).object()) : nullptr;
}
// The managed game object already exists when this is called; the fake gives it a native pointer
// and a node with a plain transform. The new object has no parent.
void UiFakeCreateGameObject(ScriptingObject* mono, ScriptingObject* name)
{
    auto* go = FromBinding<KavelEngine::GameObject>(mono);
    go->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_UiNativeObject);
    auto* node = new UiNode();
    node->gameObject = UiKeep(go);
    node->transform = UiKeep(scriptapi_test::NewWrapper<KavelEngine::Transform>(UiNative()));
    node->components.push_back(node->transform);
    // A null name is the engine's unnamed case and gets its default name.
    const std::string text = name != nullptr ? srt::StringToUTF8(FromBinding<srt::String>(name)) : "New Game Object";
    // Both the game object and its transform have to lead to the node, since bindings arrive with
    // either one.
    Ui().nodeOf[go] = node;
    Ui().nodeOf[node->transform] = node;
    Ui().names[go] = text;
    Ui().names[node->transform] = text;
}
// Removes the link on both sides, the parent's child list and the node's parent pointer. On a root
// it does nothing.
void UiFakeDetach(UiNode* node)
{
    if (node->parent == nullptr)
        return;
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    node->parent = nullptr;
}
// Detaches first, so a node is not listed under two parents; the new place is last among the
// siblings. A null parent leaves it a root. The flag is ignored: the stored position stays as it
// is, so the world offset moves with the new parent.
void UiFakeSetParent(ScriptingObject* transform, ScriptingObject* parent, bool)
{
    UiNode* node = Ui().nodeOf.at(FromBinding(transform));
    UiFakeDetach(node);
    if (parent == nullptr)
        return;
    node->parent = Ui().nodeOf.at(FromBinding(parent));
    node->parent->children.push_back(node);
}
// The walk starts at the transform itself, so a transform counts as a child of itself.
bool UiFakeIsChildOf(ScriptingObject* transform, ScriptingObject* parent)
{
    const UiNode* target = Ui().nodeOf.at(FromBinding(parent));
    for (const UiNode* at = Ui().nodeOf.at(FromBinding(transform)); at != nullptr; at = at->parent)
        if (at == target)
            return true;
    return false;
}

// ---- Cloning ------------------------------------------------------------------------------

// Reference fields the engine's clone makes anew: everything but engine
// objects and strings.
bool UiFakeClonesFresh(const srt::Field* field)
{
    // Fields refused here keep the bits copied from the source: plain values stay equal, and
    // references point at the same object unless UiFakeFixCopy redirects them.
    const srt::Class* klass = field->type->klass;
    if (klass == nullptr || klass->IsValueType() || field->type->code != srt::kTypeClass)
        return false;
    return !srt::ClassIsSubclassOf(klass, srt::ClassOf<KavelEngine::Object>());
}
// Copies one node and then its children, entering each source object with its copy in copies.
// References are not redirected yet, because an object further down may not have its copy at this
// point.
UiNode* UiFakeCloneNode(const UiNode* source, UiNode* parent, std::map<srt::Object*, srt::Object*>& copies)
{
    const bool rect = srt::ClassIsSubclassOf(source->transform->klass, srt::ClassOf<KavelEngine::RectTransform>());
    const std::string& name = Ui().names[source->gameObject];
    // The transform kind is chosen when the node is made, so the copy does not have to go through
    // the replacement in UiFakeAdd.
    UiNode* node = rect ? UiMakeRectNode(name.c_str(), parent, source->active)
                        : UiMakeNode(name.c_str(), parent, source->active);
    std::copy(std::begin(source->rect), std::end(source->rect), node->rect);
    std::copy(std::begin(source->position), std::end(source->position), node->position);
    node->layout = source->layout;
    std::copy(std::begin(source->anchorMin), std::end(source->anchorMin), node->anchorMin);
    std::copy(std::begin(source->anchorMax), std::end(source->anchorMax), node->anchorMax);
    std::copy(std::begin(source->anchoredPosition), std::end(source->anchoredPosition), node->anchoredPosition);
    std::copy(std::begin(source->sizeDelta), std::end(source->sizeDelta), node->sizeDelta);
    std::copy(std::begin(source->pivot), std::end(source->pivot), node->pivot);
    // Game object and transform are entered by hand; the components enter themselves in the loop
    // below.
    copies[source->gameObject] = node->gameObject;
    copies[source->transform] = node->transform;
    for (Component* component : source->components)
    {
        // The node already has its transform from the UiMake call, and copying it again would give
        // it two.
        if (component == source->transform)
            continue;
        Component* copy = UiFakeNewComponent(node, component->klass);
        // Copies everything after the object header, so the copy keeps its own class pointer and
        // runtime data while its fields equal the source's. The length is the class's instance
        // size less that header.
        std::memcpy(reinterpret_cast<char*>(copy) + sizeof(srt::Object),
                    reinterpret_cast<const char*>(component) + sizeof(srt::Object),
                    component->klass->instanceSize - sizeof(srt::Object));
        // The copied bytes included the source's native pointer; this makes the copy alive in its
        // own right, even if the source was marked destroyed.
        copy->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_UiNativeObject);
        Ui().enabled[copy] = Ui().enabled[component];
        // The test comes first because operator[] would create an entry, and components that are
        // no canvas should not get a canvas state. The groups below are handled alike.
        if (Ui().canvases.count(component) != 0)
            Ui().canvases[copy] = Ui().canvases[component];
        if (Ui().groups.count(component) != 0)
            Ui().groups[copy] = Ui().groups[component];
        copies[component] = copy;
    }
    // Children are copied in order and appended, so the copy has the same sibling order.
    for (const UiNode* child : source->children)
        UiFakeCloneNode(child, node, copies);
    return node;
}
// The copy's own managed records, and its references into the copied
// hierarchy moved to the copies.
void UiFakeFixCopy(srt::Object* copy, const std::map<srt::Object*, srt::Object*>& copies)
{
    // A second instance is built by the constructor just to supply new records. Without it the
    // copy would share its event or settings objects with the source, and a change to one would
    // show in both. The records come as the constructor leaves them, not with the source's
    // contents.
    srt::Object* fresh = nullptr;
    if (srt::ClassIsSubclassOf(copy->klass, srt::ClassOf<KavelEngine::MonoBehaviour>()))
    {
        fresh = UiKeep(srt::ObjectNew(copy->klass));
        UiFakeSend(fresh, ".ctor");
    }
    // A class lists the fields it declares itself, so the inherited ones are reached by going up
    // through the parents.
    for (const srt::Class* k = copy->klass; k != nullptr; k = k->parent)
        for (const srt::Field* field : k->fields)
        {
            // Passed over before an address is built from the offset, which would otherwise point
            // in front of the object.
            if (field->offset < 0)
                continue;
            auto** slot = reinterpret_cast<srt::Object**>(reinterpret_cast<char*>(copy) + field->offset);
            if (UiFakeClonesFresh(field))
            {
                // Components that are not scripts have no constructed instance and keep the copied
                // reference.
                if (fresh != nullptr)
                    *slot = *reinterpret_cast<srt::Object**>(reinterpret_cast<char*>(fresh) + field->offset);
                continue;
            }
            if (field->type->code != srt::kTypeClass || field->type->klass == nullptr)
                continue;
            // A reference to something inside the copied hierarchy moves to its copy, so a
            // toggle's mark becomes the clone's own mark. One that leads outside, such as a shared
            // material, is not in the map and stays. A null slot finds nothing either.
            auto found = copies.find(*slot);
            if (found != copies.end())
                *slot = found->second;
        }
}
// Works in three passes whose order matters: copy the whole hierarchy, redirect references, then
// wake the scripts. It accepts a game object or a component as the original.
ScriptingObject* UiFakeClone(ScriptingObject* original)
{
    srt::Object* source = FromBinding(original);
    const UiNode* node = Ui().nodeOf.at(source);
    std::map<srt::Object*, srt::Object*> copies;
    // A null parent makes the clone a root even when the source sits under another object.
    UiFakeCloneNode(node, nullptr, copies);
    // Needs the complete map, hence after the copying. The cloned root's game object and the
    // transforms are left out.
    for (auto& [from, to] : copies)
        if (from != node->gameObject && Ui().nodeOf.at(from)->transform != from)
            UiFakeFixCopy(to, copies);
    // Runs once every reference is in place, so an Awake that looks at other components meets
    // copies and not originals. The map is ordered by the source objects' addresses, so tests
    // should not rely on which script wakes first.
    for (auto& [from, to] : copies)
        if (srt::ClassIsSubclassOf(to->klass, srt::ClassOf<KavelEngine::MonoBehaviour>()) &&
            UiFakeActiveInHierarchyOf(Ui().nodeOf.at(to)))
        {
            UiFakeSend(to, "Awake");
            UiFakeSend(to, "OnEnable");
        }
    // The answer is the counterpart of what was passed in: a component gives the copied component,
    // not its game object.
    return kvapi::ToBinding(copies.at(source));
}
// Changes the flag without sending OnEnable or OnDisable; tests call those themselves.
void UiFakeSetEnabled(ScriptingObject* behaviour, bool value)
{
    Ui().enabled[FromBinding(behaviour)] = value;
}
// One body serves several canvas setters. The parameter type is taken from the member, with
// reference and const stripped, so the bool and the integer setters each get a plain value
// parameter.
template <auto Member> void UiFakeSetCanvas(ScriptingObject* c, std::remove_cvref_t<decltype(UiCanvasState{}.*Member)> value)
{
    Ui().canvases[FromBinding(c)].*Member = value;
}
// operator[] makes a default state for a group not seen before, so tests need to enter just the
// values they care about.
float UiFakeGroupAlpha(ScriptingObject* g)
{
    return Ui().groups[FromBinding(g)].alpha;
}
void UiFakeSetGroupAlpha(ScriptingObject* g, float value)
{
    Ui().groups[FromBinding(g)].alpha = value;
}
// The clock stands still until a test moves it, which makes time-dependent results repeatable.
float UiFakeRealtime()
{
    return Ui().realtime;
}
bool UiFakeEnabled(ScriptingObject* behaviour)
{
    return Ui().enabled[FromBinding(behaviour)];
}
// Needs both the component's own flag and an active chain of objects up to the root.
bool UiFakeActiveAndEnabled(ScriptingObject* behaviour)
{
    srt::Object* self = FromBinding(behaviour);
    return Ui().enabled[self] && UiFakeActiveInHierarchyOf(Ui().nodeOf.at(self));
}
// Answers Object's get_name as well as ToString, so both give the bare name.
ScriptingObject* UiFakeName(ScriptingObject* object)
{
    return kvapi::ToBinding(srt::StringNew(Ui().names[FromBinding(object)].c_str()));
}
// Message and context are added together, so a test can compare the text with the object it was
// reported for.
void UiFakeLogException(ScriptingObject* exception, ScriptingObject* context)
{
    Ui().logged.push_back("exception:" + srt::ExceptionGetMessage(FromBinding(exception)));
    Ui().logContext.push_back(FromBinding(context));
}
// The log type is dropped: warnings and errors appear with the same "log:" prefix as plain
// messages.
void UiFakeLog(int32_t, ScriptingObject* message, ScriptingObject* context)
{
    Ui().logged.push_back("log:" + srt::StringToUTF8(FromBinding<srt::String>(message)));
    Ui().logContext.push_back(FromBinding(context));
}
int32_t UiFakeChildCount(ScriptingObject* transform)
{
    return static_cast<int32_t>(Ui().nodeOf.at(FromBinding(transform))->children.size());
}
// children.at throws for an index past the end. A negative index turns into a huge size_t and
// throws as well.
ScriptingObject* UiFakeGetChild(ScriptingObject* transform, int32_t index)
{
    return kvapi::ToBinding(Ui().nodeOf.at(FromBinding(transform))->children.at(static_cast<size_t>(index))->transform);
}
// Four floats in the order x, y, width, height, with x and y relative to the pivot for laid-out
// nodes.
void UiFakeGetRect(ScriptingObject* rect, Rectf* value)
{
    UiRectOf(Ui().nodeOf.at(FromBinding(rect)), reinterpret_cast<float*>(value));
}
// The member pointer picks the pair, so anchors, anchored position, size delta and pivot share one
// getter. The record is treated as two consecutive floats.
template <float (UiNode::*Member)[2]> void UiFakeGetPair(ScriptingObject* rect, Vector2f* value)
{
    const float* v = Ui().nodeOf.at(FromBinding(rect))->*Member;
    std::copy(v, v + 2, reinterpret_cast<float*>(value));
}
// Writes just the stored pair. Rectangles and offsets are worked out anew at each query, so
// nothing needs refreshing after it.
template <float (UiNode::*Member)[2]> void UiFakeSetPair(ScriptingObject* rect, const Vector2f* value)
{
    const auto* v = reinterpret_cast<const float*>(value);
    std::copy(v, v + 2, Ui().nodeOf.at(FromBinding(rect))->*Member);
}
// For a laid-out node the position comes from its anchors, so it changes with the parent's size
// though nobody set it.
void UiFakeGetLocalPosition(ScriptingObject* t, Vector3f* value)
{
    UiLocalOffset(Ui().nodeOf.at(FromBinding(t)), reinterpret_cast<float*>(value));
}
// A laid-out node moves by its anchored position, as the engine keeps the two in step.
void UiFakeSetLocalPosition(ScriptingObject* t, const Vector3f* value)
{
    UiNode* node = Ui().nodeOf.at(FromBinding(t));
    const auto* v = reinterpret_cast<const float*>(value);
    // Without layout the three numbers are kept as they are and nothing is derived from them.
    if (!node->layout)
    {
        std::copy(v, v + 3, node->position);
        return;
    }
    // The local offset is a fixed part plus the anchored position, so adding the missing
    // difference lands exactly on the target. With an offset of 30 now and 50 wanted, the anchored
    // x grows by 20.
    float now[3];
    UiLocalOffset(node, now);
    node->anchoredPosition[0] += v[0] - now[0];
    node->anchoredPosition[1] += v[1] - now[1];
    // Depth takes no part in anchoring; UiLocalOffset reads it straight from position.
    node->position[2] = v[2];
}
// Space conversion is a pure shift by the node's world offset; rotation and scale are not applied.
// At offset (10, 20, 0) the point (1, 2, 0) becomes (11, 22, 0).
void UiFakeTransformPoint(ScriptingObject* t, const Vector3f* in, Vector3f* out)
{
    float o[3];
    UiWorldOffset(Ui().nodeOf.at(FromBinding(t)), o);
    const auto* p = reinterpret_cast<const float*>(in);
    auto* r = reinterpret_cast<float*>(out);
    for (int i = 0; i < 3; ++i)
        r[i] = p[i] + o[i];
}
// The exact reverse of the shift above: (11, 22, 0) at offset (10, 20, 0) gives (1, 2, 0) again.
void UiFakeInverseTransformPoint(ScriptingObject* t, const Vector3f* in, Vector3f* out)
{
    float o[3];
    UiWorldOffset(Ui().nodeOf.at(FromBinding(t)), o);
    const auto* p = reinterpret_cast<const float*>(in);
    auto* r = reinterpret_cast<float*>(out);
    for (int i = 0; i < 3; ++i)
        r[i] = p[i] - o[i];
}
// The matrix form of UiFakeInverseTransformPoint, with the negated world offset in the translation
// column. The two have to agree, as callers may convert with either.
void UiFakeWorldToLocal(ScriptingObject* t, Matrix4x4f* value)
{
    float o[3];
    UiWorldOffset(Ui().nodeOf.at(FromBinding(t)), o);
    KavelEngine::Matrix4x4 m = KavelEngine::Matrix4x4::get_identity();
    m.m03 = -o[0], m.m13 = -o[1], m.m23 = -o[2];
    *reinterpret_cast<KavelEngine::Matrix4x4*>(value) = m;
}
// Padding records: four integers the engine owns.
struct UiInsets
{
    // Start at zero, so a new padding has no effect until a side is set.
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};
// Valid between Init and Cleanup only: m_Ptr holds the record's address, and outside that span it
// leads nowhere.
UiInsets& UiInsetsOf(ScriptingObject* self)
{
    return *reinterpret_cast<UiInsets*>(FromBinding<KavelEngine::RectOffset>(self)->m_Ptr.value);
}
// The managed RectOffset owns the record from here on and hands it back through Cleanup.
void UiFakeInsetsInit(ScriptingObject* self)
{
    FromBinding<KavelEngine::RectOffset>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new UiInsets);
}
void UiFakeInsetsCleanup(ScriptingObject* self)
{
    auto* record = FromBinding<KavelEngine::RectOffset>(self);
    delete reinterpret_cast<UiInsets*>(record->m_Ptr.value);
    // With the pointer zeroed, a second Cleanup deletes null, which does nothing.
    record->m_Ptr.value = 0;
}
// One getter for the four sides, picked by the member pointer at registration.
template <int32_t UiInsets::*Member> int32_t UiFakeInsetGet(ScriptingObject* self)
{
    return UiInsetsOf(self).*Member;
}
template <int32_t UiInsets::*Member> void UiFakeInsetSet(ScriptingObject* self, int32_t value)
{
    UiInsetsOf(self).*Member = value;
}
// The sum of the two sides, worked out on each call, so it follows later changes: left 3 and right
// 4 give 7.
int32_t UiFakeInsetsHorizontal(ScriptingObject* self)
{
    return UiInsetsOf(self).left + UiInsetsOf(self).right;
}
int32_t UiFakeInsetsVertical(ScriptingObject* self)
{
    return UiInsetsOf(self).top + UiInsetsOf(self).bottom;
}
// Writes are counted even when the value stays the same, so a test can tell a skipped write from a
// repeated one. Scale factor and reference pixels share the counter.
void UiFakeSetScaleFactor(ScriptingObject* c, float value)
{
    Ui().canvasScaleFactor[FromBinding(c)] = value;
    ++Ui().canvasWrites[FromBinding(c)];
}
void UiFakeSetReferencePixelsPerUnit(ScriptingObject* c, float value)
{
    Ui().canvasReferencePixelsPerUnit[FromBinding(c)] = value;
    ++Ui().canvasWrites[FromBinding(c)];
}
// Root unless the test marked the canvas as nested; the node hierarchy is not consulted.
bool UiFakeIsRootCanvas(ScriptingObject* c)
{
    return !Ui().nestedCanvas[FromBinding(c)];
}
float UiFakeScreenDpi()
{
    return Ui().screenDpi;
}
// The conjugate: the tests' rotations are unit quaternions.
void UiFakeInverse(const Quaternionf* q, Quaternionf* out)
{
    // The components lie in the order x, y, z, w: negating the first three turns (0, 0, 0.6, 0.8)
    // into (0, 0, -0.6, 0.8). For a quaternion not of unit length this would not be the inverse.
    const auto* in = reinterpret_cast<const float*>(q);
    auto* o = reinterpret_cast<float*>(out);
    o[0] = -in[0], o[1] = -in[1], o[2] = -in[2], o[3] = in[3];
}
// The object's own flag alone; an active object under an inactive parent gives true here and false
// in UiFakeActiveInHierarchy.
bool UiFakeActiveSelf(ScriptingObject* go)
{
    return Ui().nodeOf.at(FromBinding(go))->active;
}
// Neither the object's scripts nor its descendants' are told, so a test that wants OnEnable or
// OnDisable has to call them.
void UiFakeSetActive(ScriptingObject* go, bool value)
{
    Ui().nodeOf.at(FromBinding(go))->active = value;
}
bool UiFakeIsPlaying()
{
    return Ui().isPlaying;
}
// ---- Canvas renderers, canvases, groups and meshes ------------------------------------------

UiRendererState& UiRendererOf(ScriptingObject* renderer)
{
    // The state appears on first use, so a renderer that was never written to can be read. The
    // reference leads into shared state and lets the setters write through it.
    return Ui().renderers[FromBinding(renderer)];
}
// One running list over all renderers, with entries such as "label:mesh", so tests can compare the
// order of calls as well as their number.
void UiRendererCall(ScriptingObject* renderer, const char* call)
{
    Ui().rendererCalls.push_back(Ui().names[FromBinding(renderer)] + ":" + call);
}
void UiFakeSetMaterialCount(ScriptingObject* r, int32_t count)
{
    UiRendererOf(r).materialCount = count;
    UiRendererCall(r, "materialCount");
}
// The slot index is ignored and the last material set is the one kept.
void UiFakeSetMaterial(ScriptingObject* r, ScriptingObject* material, int32_t)
{
    UiRendererOf(r).material = FromBinding(material);
    UiRendererCall(r, "material");
}
void UiFakeSetTexture(ScriptingObject* r, ScriptingObject* texture)
{
    UiRendererOf(r).texture = FromBinding(texture);
    UiRendererCall(r, "texture");
}
// The renderer keeps the data of that moment, as the engine copies it.
void UiFakeSetMesh(ScriptingObject* r, ScriptingObject* mesh)
{
    UiRendererState& state = UiRendererOf(r);
    // Copied field by field into the renderer, because graphics may fill one mesh again for the
    // next renderer, and that must not change what this one shows.
    const UiMeshState& data = Ui().meshes[FromBinding(mesh)];
    state.positions = data.positions;
    state.uv0 = data.uv0;
    state.colors = data.colors;
    state.indices = data.indices;
    // Counted apart from the data, so setting identical geometry again can still be noticed.
    ++state.setMeshCalls;
    UiRendererCall(r, "mesh");
}
// Counts the call and leaves the recorded geometry and material alone, so tests should look at
// clears to learn whether a renderer was emptied.
void UiFakeRendererClear(ScriptingObject* r)
{
    ++UiRendererOf(r).clears;
    UiRendererCall(r, "clear");
}
bool UiFakeCull(ScriptingObject* r)
{
    return UiRendererOf(r).cull;
}
int32_t UiFakeDepth(ScriptingObject* r)
{
    return UiRendererOf(r).depth;
}
void UiFakeGetColor(ScriptingObject* r, ColorRGBA* value)
{
    std::copy(UiRendererOf(r).color, UiRendererOf(r).color + 4, reinterpret_cast<float*>(value));
}
// Colour changes are kept but not put in the call list, so a fade does not flood it.
void UiFakeSetColor(ScriptingObject* r, const ColorRGBA* value)
{
    const auto* c = reinterpret_cast<const float*>(value);
    std::copy(c, c + 4, UiRendererOf(r).color);
}
// The canvas getters answer from a state set by the test, or through the setters above, and a
// canvas without an entry gets the defaults of UiCanvasState.
int32_t UiFakeRenderMode(ScriptingObject* c)
{
    return Ui().canvases[FromBinding(c)].renderMode;
}
bool UiFakeOverrideSorting(ScriptingObject* c)
{
    return Ui().canvases[FromBinding(c)].overrideSorting;
}
bool UiFakePixelPerfect(ScriptingObject* c)
{
    return Ui().canvases[FromBinding(c)].pixelPerfect;
}
int32_t UiFakeSortingOrder(ScriptingObject* c)
{
    return Ui().canvases[FromBinding(c)].sortingOrder;
}
int32_t UiFakeRenderOrder(ScriptingObject* c)
{
    return Ui().canvases[FromBinding(c)].renderOrder;
}
int32_t UiFakeSortingLayer(ScriptingObject* c)
{
    return Ui().canvases[FromBinding(c)].sortingLayerID;
}
// The same camera for every canvas; null when the test set none.
ScriptingObject* UiFakeWorldCamera(ScriptingObject*)
{
    return kvapi::ToBinding(Ui().worldCamera);
}
// Pixels over screen size, so x 400 on a screen 800 wide gives 0.5. Depth passes through, and the
// camera plays no part.
void UiFakeScreenToViewport(ScriptingObject*, const Vector3f* position, Vector3f* value)
{
    const auto* p = reinterpret_cast<const float*>(position);
    auto* v = reinterpret_cast<float*>(value);
    v[0] = p[0] / static_cast<float>(Ui().screenWidth);
    v[1] = p[1] / static_cast<float>(Ui().screenHeight);
    v[2] = p[2];
}
// Six floats, origin first and then direction: the ray starts at the pixel with z 0 and runs along
// +z. With it, one pixel is one world unit.
void UiFakeScreenPointToRay(ScriptingObject*, const Vector3f* position, ::Ray* value)
{
    const auto* p = reinterpret_cast<const float*>(position);
    const float ray[6] = {p[0], p[1], 0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(ray, ray + 6, reinterpret_cast<float*>(value));
}
// Material and texture are null until a test puts them in Ui(); TextGraphicTests does so in its
// SetUp.
ScriptingObject* UiFakeDefaultMaterial()
{
    return kvapi::ToBinding(Ui().defaultMaterial);
}
ScriptingObject* UiFakeWhiteTexture()
{
    return kvapi::ToBinding(Ui().whiteTexture);
}
bool UiFakeBlocksRaycasts(ScriptingObject* g)
{
    return Ui().groups[FromBinding(g)].blocksRaycasts;
}
bool UiFakeIgnoreParentGroups(ScriptingObject* g)
{
    return Ui().groups[FromBinding(g)].ignoreParentGroups;
}
// The rectangle, offset by the node's position, in screen pixels.
bool UiFakeContainsScreenPoint(ScriptingObject* rect, const Vector2f* at, ScriptingObject*)
{
    // Screen and world coordinates are taken as the same, and the camera argument is ignored.
    const auto* point = reinterpret_cast<const float*>(at);
    const UiNode* node = Ui().nodeOf.at(FromBinding(rect));
    float origin[3];
    float r[4];
    UiRectOf(node, r);
    // The origin is picked as in UiFakeGetPosition, so hit tests and reported positions agree.
    if (node->layout)
        UiWorldOffset(node, origin);
    else
        std::copy(node->position, node->position + 3, origin);
    const float x0 = origin[0] + r[0], y0 = origin[1] + r[1];
    // All four edges count as inside. With origin (100, 50) and rectangle (-20, -10, 40, 20) the
    // hit area runs from 80 to 120 in x and from 40 to 60 in y.
    return point[0] >= x0 && point[0] <= x0 + r[2] && point[1] >= y0 && point[1] <= y0 + r[3];
}
// Laid-out nodes are placed by their ancestors; the others stand where set.
void UiFakeGetPosition(ScriptingObject* t, Vector3f* value)
{
    const UiNode* node = Ui().nodeOf.at(FromBinding(t));
    // For a node without layout the stored position already is the world position; its ancestors
    // are not added.
    if (node->layout)
    {
        UiWorldOffset(node, reinterpret_cast<float*>(value));
        return;
    }
    std::copy(node->position, node->position + 3, reinterpret_cast<float*>(value));
}
// Reads the node's world rotation, a value of its own that is not worked out from localRotation or
// the parents.
void UiFakeGetRotation(ScriptingObject* t, Quaternionf* value)
{
    const float* q = Ui().nodeOf.at(FromBinding(t))->rotation;
    std::copy(q, q + 4, reinterpret_cast<float*>(value));
}
int32_t UiFakeScreenWidth()
{
    return Ui().screenWidth;
}
int32_t UiFakeScreenHeight()
{
    return Ui().screenHeight;
}
// The mesh becomes alive and gets an empty record, replacing one left under the same address.
void UiFakeMeshCreate(ScriptingObject* mesh)
{
    FromBinding<KavelEngine::Object>(mesh)->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_UiNativeObject);
    Ui().meshes[FromBinding(mesh)] = UiMeshState{};
}
// Puts an empty record in place, so data from a larger earlier fill cannot show behind a smaller
// new one.
void UiFakeMeshClear(ScriptingObject* mesh, bool)
{
    Ui().meshes[FromBinding(mesh)] = UiMeshState{};
}
bool UiFakeMeshCanAccess(ScriptingObject*)
{
    return true;
}
// Keeps the three channels that tests look at and ignores the rest: 0 goes to positions, 2 to
// colours, 3 to the first texture coordinates.
void UiFakeMeshSetChannel(ScriptingObject* mesh, int32_t channel, int32_t, int32_t dim, ScriptingObject* values,
                          int32_t count)
{
    UiMeshState& state = Ui().meshes[FromBinding(mesh)];
    // count and not the array's length sets the amount, as the array may be a list's backing store
    // with spare room. Four positions of three floats take 12 values; colours take four bytes per
    // vertex, whatever dim says.
    auto* array = FromBinding<srt::ArrayBase>(values);
    if (channel == 0)
        state.positions.assign(static_cast<const float*>(array->data()),
                               static_cast<const float*>(array->data()) + count * dim);
    else if (channel == 3)
        state.uv0.assign(static_cast<const float*>(array->data()),
                         static_cast<const float*>(array->data()) + count * dim);
    else if (channel == 2)
        state.colors.assign(static_cast<const uint8_t*>(array->data()),
                            static_cast<const uint8_t*>(array->data()) + count * 4);
}
void UiFakeMeshSetTriangles(ScriptingObject* mesh, int32_t, ScriptingObject* triangles, int32_t count, bool)
{
    auto* array = FromBinding<srt::ArrayBase>(triangles);
    // A null array means no triangles: the range is then empty, whatever count says. The indices
    // are replaced as a whole, without regard to the submesh.
    const auto* data = array != nullptr ? static_cast<const int32_t*>(array->data()) : nullptr;
    Ui().meshes[FromBinding(mesh)].indices.assign(data, data + (data != nullptr ? count : 0));
}
// Bounds are not modelled, but the binding has to exist for the managed call to succeed.
void UiFakeMeshNothing(ScriptingObject*) {}
// Hands out the list's backing array itself, without a copy, so it can be longer than the list's
// count. The cast to a list of integers just serves to reach _items, whatever the elements are.
ScriptingObject* UiFakeExtractArray(ScriptingObject* list)
{
    return kvapi::ToBinding(FromBinding<srt::List<int32_t>>(list)->_items);
}
void UiFakeSetName(ScriptingObject* object, ScriptingObject* name)
{
    Ui().names[FromBinding(object)] = srt::StringToUTF8(FromBinding<srt::String>(name));
}
void UiFakeSetHideFlags(ScriptingObject* object, int32_t flags)
{
    Ui().hideFlags[FromBinding(object)] = flags;
}
// Layers belong to the one object; setting a layer does not touch the children.
int32_t UiFakeGetLayer(ScriptingObject* go)
{
    return Ui().nodeOf.at(FromBinding(go))->layer;
}
void UiFakeSetLayer(ScriptingObject* go, int32_t layer)
{
    Ui().nodeOf.at(FromBinding(go))->layer = layer;
}
void UiFakeSetAsFirstSibling(ScriptingObject* t)
{
    UiNode* node = Ui().nodeOf.at(FromBinding(t));
    // A root has no sibling list here, so there is nothing to reorder.
    if (node->parent == nullptr)
        return;
    auto& siblings = node->parent->children;
    // Takes the node out and puts it in front, while the others keep their order: moving c in a,
    // b, c gives c, a, b.
    siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    siblings.insert(siblings.begin(), node);
}
// Member picks the float array, N its length, and Record the type in the binding's signature.
// Rotation uses four floats and scale three.
template <auto Member, size_t N, class Record> void UiFakeGetLocal(ScriptingObject* t, Record* value)
{
    const float* from = Ui().nodeOf.at(FromBinding(t))->*Member;
    std::copy(from, from + N, reinterpret_cast<float*>(value));
}
template <auto Member, size_t N, class Record> void UiFakeSetLocal(ScriptingObject* t, const Record* value)
{
    const auto* from = reinterpret_cast<const float*>(value);
    std::copy(from, from + N, Ui().nodeOf.at(FromBinding(t))->*Member);
}
// Agrees with UiFakeMeshSetTriangles, which keeps a single index list.
int32_t UiFakeSubMeshCount(ScriptingObject*)
{
    return 1;
}

// Both deltas hold whatever a test last set and are not reset by ResetUiFakeLog, so tests that
// change them put them back.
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
    // Handed to UiKeep because the list of running coroutines is native memory and the iterator
    // has to stay valid between steps.
    auto* iterator = UiKeep(static_cast<srt::ScriptIterator*>(FromBinding(routine)));
    // A routine that ends before its first yield is not listed. The others go on in
    // UiStepCoroutines, one step per call.
    if (iterator->MoveNext())
        Ui().coroutines.push_back(iterator);
    // The coroutine handle is null, so stopping goes by the iterator.
    return nullptr;
}
// Found by identity: the caller must pass the very iterator it started. One that has ended or was
// not started is simply not there.
void UiFakeStopCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    auto& list = Ui().coroutines;
    list.erase(std::remove(list.begin(), list.end(), FromBinding(routine)), list.end());
}
float UiFakeCameraDepth(ScriptingObject* camera)
{
    return Ui().cameraDepth[FromBinding(camera)];
}
// Uses find so that asking does not add an entry. A camera without one gets the planes 0.3 and
// 1000.
std::pair<float, float> UiFakeClip(ScriptingObject* camera)
{
    const auto found = Ui().cameraClip.find(FromBinding(camera));
    return found != Ui().cameraClip.end() ? found->second : std::pair<float, float>{0.3f, 1000.0f};
}
float UiFakeNearClip(ScriptingObject* camera)
{
    return UiFakeClip(camera).first;
}
float UiFakeFarClip(ScriptingObject* camera)
{
    return UiFakeClip(camera).second;
}
// Layers later in the list have greater values: here the id's negation.
int32_t UiFakeLayerValue(int32_t id)
{
    // So id -2 has value 2 and ranks above id -1 with value 1, while the default id 0 stays at 0.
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
    // Some names carry their argument list and others stop at the method; the spelling has to be
    // the one its wrapper asks for.
    srt::RegisterInternalCall("KavelEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
                              &UiFakeComponentComponents);
    srt::RegisterInternalCall("KavelEngine.GameObject::Internal_AddComponentWithType", &UiFakeAdd);
    srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &UiFakeComponentFastPath);
    srt::RegisterInternalCall("KavelEngine.Behaviour::get_enabled", &UiFakeEnabled);
    srt::RegisterInternalCall("KavelEngine.Behaviour::get_isActiveAndEnabled", &UiFakeActiveAndEnabled);
    srt::RegisterInternalCall("KavelEngine.Object::get_name", &UiFakeName);
    // Shares the function with get_name just above.
    srt::RegisterInternalCall("KavelEngine.Object::ToString", &UiFakeName);
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_LogException", &UiFakeLogException);
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &UiFakeLog);
    srt::RegisterInternalCall("KavelEngine.Transform::get_childCount()", &UiFakeChildCount);
    srt::RegisterInternalCall("KavelEngine.Transform::GetChild(System.Int32)", &UiFakeGetChild);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_rect(KavelEngine.Rect&)", &UiFakeGetRect);
    srt::RegisterInternalCall("KavelEngine.CanvasRenderer::set_materialCount(System.Int32)", &UiFakeSetMaterialCount);
    srt::RegisterInternalCall("KavelEngine.CanvasRenderer::SetMaterial(KavelEngine.Material,System.Int32)",
                              &UiFakeSetMaterial);
    srt::RegisterInternalCall("KavelEngine.CanvasRenderer::SetTexture(KavelEngine.Texture)", &UiFakeSetTexture);
    srt::RegisterInternalCall("KavelEngine.CanvasRenderer::SetMesh(KavelEngine.Mesh)", &UiFakeSetMesh);
    srt::RegisterInternalCall("KavelEngine.CanvasRenderer::Clear()", &UiFakeRendererClear);
    srt::RegisterInternalCall("KavelEngine.CanvasRenderer::get_cull()", &UiFakeCull);
    srt::RegisterInternalCall("KavelEngine.CanvasRenderer::get_absoluteDepth()", &UiFakeDepth);
    srt::RegisterInternalCall(
        "KavelEngine.CanvasRenderer::INTERNAL_CALL_GetColor(KavelEngine.CanvasRenderer,KavelEngine.Color&)",
        &UiFakeGetColor);
    srt::RegisterInternalCall(
        "KavelEngine.CanvasRenderer::INTERNAL_CALL_SetColor(KavelEngine.CanvasRenderer,KavelEngine.Color&)",
        &UiFakeSetColor);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_renderMode()", &UiFakeRenderMode);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_overrideSorting()", &UiFakeOverrideSorting);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_pixelPerfect()", &UiFakePixelPerfect);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_sortingOrder()", &UiFakeSortingOrder);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_renderOrder()", &UiFakeRenderOrder);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_sortingLayerID()", &UiFakeSortingLayer);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_worldCamera()", &UiFakeWorldCamera);
    srt::RegisterInternalCall("KavelEngine.Canvas::GetDefaultCanvasMaterial()", &UiFakeDefaultMaterial);
    srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(KavelEngine.Camera,KavelEngine."
                              "Vector3&,KavelEngine.Vector3&)",
                              &UiFakeScreenToViewport);
    srt::RegisterInternalCall(
        "KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(KavelEngine.Camera,KavelEngine.Vector3&,KavelEngine.Ray&)",
        &UiFakeScreenPointToRay);
    srt::RegisterInternalCall("KavelEngine.Texture2D::get_whiteTexture()", &UiFakeWhiteTexture);
    srt::RegisterInternalCall("KavelEngine.CanvasGroup::get_blocksRaycasts()", &UiFakeBlocksRaycasts);
    srt::RegisterInternalCall("KavelEngine.CanvasGroup::get_ignoreParentGroups()", &UiFakeIgnoreParentGroups);
    srt::RegisterInternalCall("KavelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint("
                              "KavelEngine.RectTransform,KavelEngine.Vector2&,KavelEngine.Camera)",
                              &UiFakeContainsScreenPoint);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position(KavelEngine.Vector3&)", &UiFakeGetPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_rotation(KavelEngine.Quaternion&)",
                              &UiFakeGetRotation);
    srt::RegisterInternalCall("KavelEngine.Screen::get_width()", &UiFakeScreenWidth);
    srt::RegisterInternalCall("KavelEngine.Screen::get_height()", &UiFakeScreenHeight);
    srt::RegisterInternalCall("KavelEngine.Mesh::Internal_Create(KavelEngine.Mesh)", &UiFakeMeshCreate);
    srt::RegisterInternalCall("KavelEngine.Mesh::Clear(System.Boolean)", &UiFakeMeshClear);
    srt::RegisterInternalCall("KavelEngine.Mesh::get_canAccess()", &UiFakeMeshCanAccess);
    srt::RegisterInternalCall("KavelEngine.Mesh::SetArrayForChannelImpl(KavelEngine.Mesh/InternalShaderChannel,"
                              "KavelEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                              &UiFakeMeshSetChannel);
    srt::RegisterInternalCall(
        "KavelEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
        &UiFakeMeshSetTriangles);
    srt::RegisterInternalCall("KavelEngine.Mesh::RecalculateBounds()", &UiFakeMeshNothing);
    srt::RegisterInternalCall("KavelEngine.Mesh::ExtractArrayFromList(System.Object)", &UiFakeExtractArray);
    srt::RegisterInternalCall("KavelEngine.Mesh::get_subMeshCount()", &UiFakeSubMeshCount);
    srt::RegisterInternalCall("KavelEngine.Object::set_name(System.String)", &UiFakeSetName);
    srt::RegisterInternalCall("KavelEngine.Object::set_hideFlags(KavelEngine.HideFlags)", &UiFakeSetHideFlags);
    srt::RegisterInternalCall("KavelEngine.Time::get_deltaTime", &UiFakeDeltaTime);
    srt::RegisterInternalCall("KavelEngine.Time::get_unscaledDeltaTime", &UiFakeUnscaledDeltaTime);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine_Auto", &UiFakeStartCoroutine);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", &UiFakeStopCoroutine);
    srt::RegisterInternalCall("KavelEngine.Camera::get_depth", &UiFakeCameraDepth);
    srt::RegisterInternalCall("KavelEngine.Camera::get_nearClipPlane()", &UiFakeNearClip);
    srt::RegisterInternalCall("KavelEngine.Camera::get_farClipPlane()", &UiFakeFarClip);
    srt::RegisterInternalCall("KavelEngine.SortingLayer::GetLayerValueFromID", &UiFakeLayerValue);
    // Getter and setter of a pair must name the same member, or a value written through one would
    // not come back from the other.
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMin(KavelEngine.Vector2&)",
                              &UiFakeGetPair<&UiNode::anchorMin>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMin(KavelEngine.Vector2&)",
                              &UiFakeSetPair<&UiNode::anchorMin>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMax(KavelEngine.Vector2&)",
                              &UiFakeGetPair<&UiNode::anchorMax>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMax(KavelEngine.Vector2&)",
                              &UiFakeSetPair<&UiNode::anchorMax>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchoredPosition(KavelEngine.Vector2&)",
                              &UiFakeGetPair<&UiNode::anchoredPosition>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchoredPosition(KavelEngine.Vector2&)",
                              &UiFakeSetPair<&UiNode::anchoredPosition>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_sizeDelta(KavelEngine.Vector2&)",
                              &UiFakeGetPair<&UiNode::sizeDelta>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_sizeDelta(KavelEngine.Vector2&)",
                              &UiFakeSetPair<&UiNode::sizeDelta>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_pivot(KavelEngine.Vector2&)",
                              &UiFakeGetPair<&UiNode::pivot>);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_pivot(KavelEngine.Vector2&)",
                              &UiFakeSetPair<&UiNode::pivot>);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localPosition(KavelEngine.Vector3&)",
                              &UiFakeGetLocalPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localPosition(KavelEngine.Vector3&)",
                              &UiFakeSetLocalPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_TransformPoint(KavelEngine.Transform,"
                              "KavelEngine.Vector3&,KavelEngine.Vector3&)",
                              &UiFakeTransformPoint);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_InverseTransformPoint(KavelEngine.Transform,"
                              "KavelEngine.Vector3&,KavelEngine.Vector3&)",
                              &UiFakeInverseTransformPoint);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_worldToLocalMatrix(KavelEngine.Matrix4x4&)",
                              &UiFakeWorldToLocal);
    srt::RegisterInternalCall("KavelEngine.RectOffset::Init()", &UiFakeInsetsInit);
    srt::RegisterInternalCall("KavelEngine.RectOffset::Cleanup()", &UiFakeInsetsCleanup);
    srt::RegisterInternalCall("KavelEngine.RectOffset::get_left()", &UiFakeInsetGet<&UiInsets::left>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::set_left(System.Int32)", &UiFakeInsetSet<&UiInsets::left>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::get_right()", &UiFakeInsetGet<&UiInsets::right>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::set_right(System.Int32)", &UiFakeInsetSet<&UiInsets::right>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::get_top()", &UiFakeInsetGet<&UiInsets::top>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::set_top(System.Int32)", &UiFakeInsetSet<&UiInsets::top>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::get_bottom()", &UiFakeInsetGet<&UiInsets::bottom>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::set_bottom(System.Int32)", &UiFakeInsetSet<&UiInsets::bottom>);
    srt::RegisterInternalCall("KavelEngine.RectOffset::get_horizontal()", &UiFakeInsetsHorizontal);
    srt::RegisterInternalCall("KavelEngine.RectOffset::get_vertical()", &UiFakeInsetsVertical);
    srt::RegisterInternalCall("KavelEngine.Canvas::set_scaleFactor(System.Single)", &UiFakeSetScaleFactor);
    srt::RegisterInternalCall("KavelEngine.Canvas::set_referencePixelsPerUnit(System.Single)",
                              &UiFakeSetReferencePixelsPerUnit);
    srt::RegisterInternalCall("KavelEngine.Canvas::get_isRootCanvas()", &UiFakeIsRootCanvas);
    srt::RegisterInternalCall("KavelEngine.Screen::get_dpi()", &UiFakeScreenDpi);
    srt::RegisterInternalCall("KavelEngine.Application::get_isPlaying()", &UiFakeIsPlaying);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_activeSelf()", &UiFakeActiveSelf);
    srt::RegisterInternalCall("KavelEngine.Quaternion::INTERNAL_CALL_Inverse", &UiFakeInverse);
    srt::RegisterInternalCall("KavelEngine.GameObject::SetActive(System.Boolean)", &UiFakeSetActive);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
                              &UiFakeComponentInChildren);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentInParent(System.Type)", &UiFakeComponentInParent);
    srt::RegisterInternalCall("KavelEngine.GameObject::Internal_CreateGameObject(KavelEngine.GameObject,System.String)",
                              &UiFakeCreateGameObject);
    srt::RegisterInternalCall("KavelEngine.Transform::SetParent(KavelEngine.Transform,System.Boolean)",
                              &UiFakeSetParent);
    srt::RegisterInternalCall("KavelEngine.Transform::IsChildOf(KavelEngine.Transform)", &UiFakeIsChildOf);
    srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle(KavelEngine.Object)", &UiFakeClone);
    srt::RegisterInternalCall("KavelEngine.Behaviour::set_enabled(System.Boolean)", &UiFakeSetEnabled);
    // The setters write the state that the canvas getters registered above read from.
    srt::RegisterInternalCall("KavelEngine.Canvas::set_overrideSorting(System.Boolean)",
                              &UiFakeSetCanvas<&UiCanvasState::overrideSorting>);
    srt::RegisterInternalCall("KavelEngine.Canvas::set_sortingOrder(System.Int32)",
                              &UiFakeSetCanvas<&UiCanvasState::sortingOrder>);
    srt::RegisterInternalCall("KavelEngine.Canvas::set_sortingLayerID(System.Int32)",
                              &UiFakeSetCanvas<&UiCanvasState::sortingLayerID>);
    srt::RegisterInternalCall("KavelEngine.CanvasGroup::get_alpha()", &UiFakeGroupAlpha);
    srt::RegisterInternalCall("KavelEngine.CanvasGroup::set_alpha(System.Single)", &UiFakeSetGroupAlpha);
    srt::RegisterInternalCall("KavelEngine.Time::get_realtimeSinceStartup()", &UiFakeRealtime);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_layer()", &UiFakeGetLayer);
    srt::RegisterInternalCall("KavelEngine.GameObject::set_layer(System.Int32)", &UiFakeSetLayer);
    srt::RegisterInternalCall("KavelEngine.Transform::SetAsFirstSibling()", &UiFakeSetAsFirstSibling);
    // Length and record go together: four floats for a quaternion, three for a vector. A greater
    // length would write past the caller's record.
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localRotation(KavelEngine.Quaternion&)",
                              &UiFakeGetLocal<&UiNode::localRotation, 4, Quaternionf>);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localRotation(KavelEngine.Quaternion&)",
                              &UiFakeSetLocal<&UiNode::localRotation, 4, Quaternionf>);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localScale(KavelEngine.Vector3&)",
                              &UiFakeGetLocal<&UiNode::localScale, 3, Vector3f>);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localScale(KavelEngine.Vector3&)",
                              &UiFakeSetLocal<&UiNode::localScale, 3, Vector3f>);
}
} // namespace

UiFakeState& Ui()
{
    // Made on first use, so globals in other test files can reach it whatever their initialisation
    // order, and not deleted, so it is still there while statics are destroyed at exit.
    static UiFakeState* state = new UiFakeState();
    return *state;
}

bool StartUiFakeEngine()
{
    // The static runs the registration once per process, however many fixtures call this, and
    // ahead of the runtime start below.
    static const bool registered = (RegisterUiFakeBindings(), true);
    (void)registered;
    // False when the runtime does not start; fixtures assert on the result before they make
    // objects.
    return g_UiToolkitImageDeclared && scriptapi_test::StartScriptAPIRuntime();
}

// Clears the logs, the recorded queries and the running coroutines. Nodes, names, flags and
// renderer states stay, including rendererCalls and the time deltas, so a test that compares those
// has to reset them itself.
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
// Common part of the UiMake functions: links the node to its parent and registers game object and
// transform. No script message is sent. The caller supplies the transform, which decides whether
// the node has a rectangle.
UiNode* UiMakeNodeWith(const char* name, UiNode* parent, bool active, KavelEngine::Transform* transform)
{
    auto* node = new UiNode();
    node->gameObject = UiKeep(scriptapi_test::NewWrapper<KavelEngine::GameObject>(UiNative()));
    node->transform = UiKeep(transform);
    // Appended, so children stand in the order the test made them.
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

// A rect node whose geometry follows its anchors, for tests of layout; UiMakeRectNode by itself
// leaves the stored rectangle in charge.
UiNode* UiMakeLayoutNode(const char* name, UiNode* parent, bool active)
{
    UiNode* node = UiMakeRectNode(name, parent, active);
    node->layout = true;
    return node;
}

// Size = anchor span of the parent's size + size delta, placed by the pivot.
void UiRectOf(const UiNode* node, float out[4])
{
    // A node without layout answers with its stored rectangle, which also ends the climb through
    // the parents.
    if (!node->layout)
    {
        std::copy(node->rect, node->rect + 4, out);
        return;
    }
    // A root has no parent rectangle; zero makes its size equal to the size delta.
    float parentRect[4] = {0, 0, 0, 0};
    if (node->parent != nullptr)
        UiRectOf(node->parent, parentRect);
    for (int axis = 0; axis < 2; ++axis)
    {
        // Example: anchors 0 and 1 in a parent 200 wide with size delta -20 give 180. With equal
        // anchors the parent's share is 0 and the size delta is the size.
        const float size =
            (node->anchorMax[axis] - node->anchorMin[axis]) * parentRect[2 + axis] + node->sizeDelta[axis];
        out[2 + axis] = size;
        // The rectangle is relative to the pivot, so a width of 180 with pivot 0.5 starts at -90,
        // and with pivot 0 at 0.
        out[axis] = -node->pivot[axis] * size;
    }
}

// The anchor reference point in the parent's rectangle plus the anchored position.
void UiLocalOffset(const UiNode* node, float out[3])
{
    // Stored position as it is; the parent's rectangle matters for laid-out nodes only.
    if (!node->layout)
    {
        std::copy(node->position, node->position + 3, out);
        return;
    }
    float parentRect[4] = {0, 0, 0, 0};
    if (node->parent != nullptr)
        UiRectOf(node->parent, parentRect);
    for (int axis = 0; axis < 2; ++axis)
    {
        // The reference lies between the anchors at the pivot's share: anchors 0 and 1 with pivot
        // 0.5 give 0.5, and equal anchors give their common value.
        const float anchor =
            node->anchorMin[axis] + (node->anchorMax[axis] - node->anchorMin[axis]) * node->pivot[axis];
        // With a parent rectangle starting at -100, 200 wide, anchor 0.5 and anchored position 10
        // the result is -100 + 100 + 10 = 10.
        out[axis] = parentRect[axis] + anchor * parentRect[2 + axis] + node->anchoredPosition[axis];
    }
    out[2] = node->position[2];
}

// Adds the local offsets from the node up to and including the root. Rotation and scale are left
// out, which is what lets the point conversions be plain shifts.
void UiWorldOffset(const UiNode* node, float out[3])
{
    out[0] = out[1] = out[2] = 0;
    for (const UiNode* at = node; at != nullptr; at = at->parent)
    {
        float local[3];
        UiLocalOffset(at, local);
        for (int i = 0; i < 3; ++i)
            out[i] += local[i];
    }
}

UiNode* UiMakeRectNode(const char* name, UiNode* parent, bool active)
{
    // Like UiMakeNode, but with a rect transform that is also listed among the components, so
    // component queries can find it.
    UiNode* node =
        UiMakeNodeWith(name, parent, active, scriptapi_test::NewWrapper<KavelEngine::RectTransform>(UiNative()));
    // A rect transform is a component of its object, as the engine lists it.
    node->components.insert(node->components.begin(), node->transform);
    return node;
}

// A coroutine waiting on a polling instruction stays where it is while the
// instruction still waits.
void UiStepCoroutines()
{
    // Takes the list and empties it first: a step may start further coroutines, which then go into
    // the new list. They have had their first step already and wait for the next call.
    std::vector<srt::ScriptIterator*> running = Ui().coroutines;
    Ui().coroutines.clear();
    for (srt::ScriptIterator* iterator : running)
    {
        // The value of the last yield decides. A polling instruction is asked again on each call;
        // after another value, or null, the routine moves on at the next step. Routines that end
        // are not put back.
        srt::Object* current = iterator->get_Current();
        if (current != nullptr && srt::ObjectIsInstanceOf(current, srt::ClassOf<KavelEngine::PollingYield>()) &&
            static_cast<KavelEngine::PollingYield*>(current)->get_stillWaiting())
            Ui().coroutines.push_back(iterator);
        else if (iterator->MoveNext())
            Ui().coroutines.push_back(iterator);
    }
}

// Destroys a game object with everything under it, or takes a single component off its object. No
// OnDisable or OnDestroy is sent.
void UiDestroyObject(srt::Object* object)
{
    auto found = Ui().nodeOf.find(object);
    // An object the fake does not know is ignored, where the bindings would throw.
    if (found == Ui().nodeOf.end())
        return;
    UiNode* node = found->second;
    // A component just leaves its node's list, so component queries no longer find it; the object
    // and its children stay.
    if (object != node->gameObject)
    {
        auto& list = node->components;
        list.erase(std::remove(list.begin(), list.end(), object), list.end());
        return;
    }
    // Detached before the marking, so the surviving parent does not list a destroyed child.
    UiFakeDetach(node);
    // Goes through the subtree with a stack and zeroes native pointers, which makes the wrappers
    // count as destroyed. Nodes and lookup entries stay, so wrappers a test still holds can be
    // looked up without a throw.
    std::vector<UiNode*> pending{node};
    while (!pending.empty())
    {
        UiNode* at = pending.back();
        pending.pop_back();
        at->gameObject->m_NativePtr.value = 0;
        for (Component* component : at->components)
            component->m_NativePtr.value = 0;
        pending.insert(pending.end(), at->children.begin(), at->children.end());
    }
}
} // namespace uitest
