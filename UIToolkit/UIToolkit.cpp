/*
 * Declares the toolkit's script image and holds the out-of-line parts of its event dispatch.
 * DeclareUIToolkitImage passes the runtime a table of registration functions, and the first of
 * them adds types whose RegisterClass methods are defined here. Those methods tie C++ members to
 * the string names by which the runtime finds them. EventExecution's static initializer looks up
 * its own methods by the same names to build its delegates, so the strings and parameter counts on
 * both sides must agree.
 */
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/Core/PropertySetter.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/UIToolkitImage.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <iterator>

namespace kvui
{
// Only logs and returns, so the caller carries on after a double release.
void LogReleasedTwice()
{
    KavelEngine::Debug::LogError(
        srt::StringNew("Internal error. Trying to destroy object that is already released to pool."));
}

// Finds an open generic type by its name alone. The name needs its arity suffix, as in
// ObjectPool`1. The namespaces are tried in order and the first match wins, so EventFunction`1 is
// found on the second try. The result is null if none of them has it.
const srt::Class* UIGenericDefinition(const char* name)
{
    // Must be the same image name that DeclareUIToolkitImage declares.
    const srt::Image* image = srt::ImageOpen("KavelEngine.UI.dll");
    for (const char* nameSpace :
         {"KavelEngine.UI", "KavelEngine.EventSystems", "KavelEngine.UI.Collections", "KavelEngine.UI.CoroutineTween"})
        if (const srt::Class* found = srt::ClassFromName(image, nameSpace, name))
            return found;
    return nullptr;
}
} // namespace kvui

namespace KavelEngine::EventSystems
{
// A handler list comes back to the pool empty.
void EventExecution::StaticInitializer()
{
    // Depends on RegisterClass having registered this method under exactly this name, with one
    // parameter.
    const srt::Method* clear = srt::ClassGetMethodByName(srt::ClassOf<EventExecution>(), "ClearHandlerList", 1);
    // The null target fits a static method, which has no object to be called on.
    auto* onRelease = static_cast<EventAction<srt::Object*>*>(
        srt::DelegateNew(srt::ClassOf<EventAction<srt::Object*>>(), nullptr, clear));
    // The pool gets no action as its first argument and the clearing delegate as its second.
    auto* pool = kvapi::NewObject<UI::ObjectPool<HandlerList*>>();
    pool->ctor(nullptr, onRelease);
    s_HandlerListPool = pool;
    // Room for thirty levels before a walk has to grow it.
    auto* transforms = kvapi::NewObject<TransformList>();
    transforms->ctor();
    // Swapped in after the constructor has run. Only the capacity changes: the list still counts
    // no elements.
    transforms->_items = kvapi::NewArray<Ref<Transform>>(30);
    s_InternalTransformList = transforms;

    const srt::Class* self = srt::ClassOf<EventExecution>();
// For a kind Foo this fills s_FooHandler with a delegate to ExecuteFoo, looked up with two
// parameters. Only Kind is used, but the list of kinds passes three arguments to whichever macro
// it is given, so the macro has to accept all three.
#define KV_UI_MAKE_EVENT_FUNCTION(Kind, accessor, Record)                                                              \
    s_##Kind##Handler = static_cast<EventFunction<I##Kind##Handler>*>(                                                 \
        srt::DelegateNew(srt::ClassOf<EventFunction<I##Kind##Handler>>(), nullptr,                                     \
                         srt::ClassGetMethodByName(self, "Execute" #Kind, 2)));
    KV_UI_EVENT_KINDS(KV_UI_MAKE_EVENT_FUNCTION)
#undef KV_UI_MAKE_EVENT_FUNCTION
}

// Collects the transforms from root up to the topmost parent, nearest first: for C inside B inside
// A the chain is C, B, A. The caller owns the list and may reuse it, since earlier content is
// dropped first.
void EventExecution::GetEventChain(GameObject* root, TransformList* eventChain)
{
    srt::Checked(eventChain)->Clear();
    // The list is already cleared at this point, so a null root yields an empty chain and not the
    // previous one.
    if (Ref<GameObject>(root) == nullptr)
        return;
    for (Ref<Transform> t = root->get_transform(); t != nullptr; t = t->get_parent())
        eventChain->Add(t);
}

// Reports that an element is not of the expected handler type. The error is logged and not thrown,
// so the caller can go on with its next element.
void EventExecution::LogCastFailure(const srt::Class* handlerType, srt::Object* element)
{
    // A null element has no class to name, so the text "null" stands in for it.
    const std::string elementType = element != nullptr ? srt::ClassGetFullName(element->klass) : "null";
    srt::Object* castFailure = nullptr;
    // Raised and caught on the spot to get a real exception object for the cast failure. It goes
    // into a variable declared outside the try block, because it is needed after the catch as the
    // inner exception.
    try
    {
        srt::RaiseInvalidCast("Specified cast is not valid.");
    }
    catch (const srt::ScriptException& e)
    {
        castFailure = e.Get();
    }
    // {0} is the handler type that was wanted and {1} the type of the element that came instead.
    srt::String* message = kvapi::FormatValues(
        "Type {0} expected {1} received.",
        {srt::StringNew(srt::ClassGetFullName(handlerType).c_str()), srt::StringNew(elementType.c_str())});
    // The outer exception carries the readable message, and the inner one keeps the cast failure
    // as its cause.
    auto* wrapped = kvapi::NewObject<srt::Exception>();
    wrapped->ctor_message(message);
    wrapped->_innerException = static_cast<srt::Exception*>(castFailure);
    Debug::LogException(wrapped);
}

// The cast is unchecked, so the argument has to be an srt::Exception or derived from it.
void EventExecution::LogHandlerException(srt::Object* exception)
{
    Debug::LogException(static_cast<srt::Exception*>(exception));
}

// Unlike the two loggers above, this one throws, so the caller does not continue with the wrong
// event data.
void EventExecution::RaiseWrongEventData(const srt::Class* given, const srt::Class* expected)
{
    srt::String* message = kvapi::FormatValues("Invalid type: {0} passed to event expecting {1}",
                                               {srt::StringNew(srt::ClassGetFullName(given).c_str()),
                                                srt::StringNew(srt::ClassGetFullName(expected).c_str())});
    // RaiseArgument takes a C string, hence the conversion. The temporary UTF-8 string lives until
    // the end of this full expression, so the pointer is valid for the whole call.
    srt::RaiseArgument(srt::StringToUTF8(message).c_str());
}

void EventExecution::RegisterClass(srt::ClassBuilder<EventExecution>& c)
{
    // Abstract and sealed together are how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&EventExecution::s_HandlerListPool>("s_HandlerListPool", srt::Private);
    c.static_field<&EventExecution::s_InternalTransformList>("s_InternalTransformList", srt::Private);
    // Private to scripts, yet it must be registered, because StaticInitializer finds it by this
    // string.
    c.method<&EventExecution::ClearHandlerList>("ClearHandlerList", srt::Private);
// Adds three entries per kind: the cached delegate, its getter and the Execute method. It walks
// the same list as StaticInitializer, so a kind added there is both registered and given its
// delegate. The "Execute" prefix has to stay equal in the two macros.
#define KV_UI_REGISTER_EVENT_FUNCTION(Kind, accessor, Record)                                                          \
    c.static_field<&EventExecution::s_##Kind##Handler>("s_" #Kind "Handler", srt::Private);                            \
    c.method<&EventExecution::get_##accessor>("get_" #accessor);                                                       \
    c.method<&EventExecution::Execute##Kind>("Execute" #Kind, srt::Private);
    KV_UI_EVENT_KINDS(KV_UI_REGISTER_EVENT_FUNCTION)
#undef KV_UI_REGISTER_EVENT_FUNCTION
}
} // namespace KavelEngine::EventSystems

namespace KavelEngine::UI
{
// Ties each member to its name in the script world. The compiler checks the member pointer but not
// the string beside it, so renaming a C++ member does not change the registered name. The fields
// are private but marked with SerializeField, which is what makes them part of saved data.
// FormerlySerializedAs lets data saved under an older field name still load.
void ColorTransitionBlock::RegisterClass(srt::ClassBuilder<ColorTransitionBlock>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&ColorTransitionBlock::m_NormalColor>("m_NormalColor", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("normalColor"));
    // This field answers to two former names, and dropping either would lose the colour from data
    // saved under it.
    c.field<&ColorTransitionBlock::m_HighlightedColor>("m_HighlightedColor", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("highlightedColor"))
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_SelectedColor"));
    c.field<&ColorTransitionBlock::m_PressedColor>("m_PressedColor", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("pressedColor"));
    c.field<&ColorTransitionBlock::m_DisabledColor>("m_DisabledColor", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("disabledColor"));
    // Registered without a former name, so only data saved as m_ColorMultiplier fills it.
    c.field<&ColorTransitionBlock::m_ColorMultiplier>("m_ColorMultiplier", srt::Private)
        .attribute<SerializeField>();
    c.field<&ColorTransitionBlock::m_FadeDuration>("m_FadeDuration", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("fadeDuration"));
    // Accessors are registered as plain methods with the get_ and set_ prefixes that .NET uses for
    // properties.
    c.method<&ColorTransitionBlock::get_normalColor>("get_normalColor");
    c.method<&ColorTransitionBlock::set_normalColor>("set_normalColor");
    c.method<&ColorTransitionBlock::get_highlightedColor>("get_highlightedColor");
    c.method<&ColorTransitionBlock::set_highlightedColor>("set_highlightedColor");
    c.method<&ColorTransitionBlock::get_pressedColor>("get_pressedColor");
    c.method<&ColorTransitionBlock::set_pressedColor>("set_pressedColor");
    c.method<&ColorTransitionBlock::get_disabledColor>("get_disabledColor");
    c.method<&ColorTransitionBlock::set_disabledColor>("set_disabledColor");
    c.method<&ColorTransitionBlock::get_colorMultiplier>("get_colorMultiplier");
    c.method<&ColorTransitionBlock::set_colorMultiplier>("set_colorMultiplier");
    c.method<&ColorTransitionBlock::get_fadeDuration>("get_fadeDuration");
    c.method<&ColorTransitionBlock::set_fadeDuration>("set_fadeDuration");
    c.method<&ColorTransitionBlock::get_defaultColorBlock>("get_defaultColorBlock");
}

// Holds the mode and one link per direction. Every field has a former name without the m_ prefix,
// for instance "mode" for m_Mode.
void NavigationRecord::RegisterClass(srt::ClassBuilder<NavigationRecord>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&NavigationRecord::m_Mode>("m_Mode", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("mode"));
    c.field<&NavigationRecord::m_SelectOnUp>("m_SelectOnUp", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("selectOnUp"));
    c.field<&NavigationRecord::m_SelectOnDown>("m_SelectOnDown", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("selectOnDown"));
    c.field<&NavigationRecord::m_SelectOnLeft>("m_SelectOnLeft", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("selectOnLeft"));
    c.field<&NavigationRecord::m_SelectOnRight>("m_SelectOnRight", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("selectOnRight"));
    c.method<&NavigationRecord::get_mode>("get_mode");
    c.method<&NavigationRecord::set_mode>("set_mode");
    c.method<&NavigationRecord::get_selectOnUp>("get_selectOnUp");
    c.method<&NavigationRecord::set_selectOnUp>("set_selectOnUp");
    c.method<&NavigationRecord::get_selectOnDown>("get_selectOnDown");
    c.method<&NavigationRecord::set_selectOnDown>("set_selectOnDown");
    c.method<&NavigationRecord::get_selectOnLeft>("get_selectOnLeft");
    c.method<&NavigationRecord::set_selectOnLeft>("set_selectOnLeft");
    c.method<&NavigationRecord::get_selectOnRight>("get_selectOnRight");
    c.method<&NavigationRecord::set_selectOnRight>("set_selectOnRight");
    c.method<&NavigationRecord::get_defaultNavigation>("get_defaultNavigation");
}

// Covers the highlighted, pressed and disabled sprites. There is no entry for a normal one.
void SpriteStateRecord::RegisterClass(srt::ClassBuilder<SpriteStateRecord>& c)
{
    c.flags(srt::TypeSerializable);
    // As with the highlighted colour, two former names lead to this field, one of them from when
    // it was called selected.
    c.field<&SpriteStateRecord::m_HighlightedSprite>("m_HighlightedSprite", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_SelectedSprite"))
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("highlightedSprite"));
    c.field<&SpriteStateRecord::m_PressedSprite>("m_PressedSprite", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("pressedSprite"));
    c.field<&SpriteStateRecord::m_DisabledSprite>("m_DisabledSprite", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("disabledSprite"));
    c.method<&SpriteStateRecord::get_highlightedSprite>("get_highlightedSprite");
    c.method<&SpriteStateRecord::set_highlightedSprite>("set_highlightedSprite");
    c.method<&SpriteStateRecord::get_pressedSprite>("get_pressedSprite");
    c.method<&SpriteStateRecord::set_pressedSprite>("set_pressedSprite");
    c.method<&SpriteStateRecord::get_disabledSprite>("get_disabledSprite");
    c.method<&SpriteStateRecord::set_disabledSprite>("set_disabledSprite");
}

void PropertySetter::RegisterClass(srt::ClassBuilder<PropertySetter>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The name is needed only where a method is to be found through the runtime, and SetColor is
    // the one method registered for this class.
    c.method<&PropertySetter::SetColor>("SetColor");
}

// Registers the type with its flags alone, so the runtime knows the class but no members of it by
// name.
void ComponentAccess::RegisterClass(srt::ClassBuilder<ComponentAccess>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
}
} // namespace KavelEngine::UI

namespace kvui
{
namespace
{
// Adds the open generic definitions first, then the plain types and last the closed generic forms.
void RegisterUIToolkitTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    using namespace KavelEngine::EventSystems;
    // The suffix `1 is the .NET way of writing one type parameter, and it has to agree with the
    // count in the last argument. UIGenericDefinition searches for these names with the suffix
    // included.
    image.add_generic_definition("KavelEngine.UI", "ObjectPool`1", 1);
    image.add_generic_definition("KavelEngine.UI", "ListPool`1", 1);
    image.add_generic_definition("KavelEngine.EventSystems", "EventFunction`1", 1);
    image.add<EventExecution>("KavelEngine.EventSystems", "EventExecution");
    image.add<PropertySetter>("KavelEngine.UI", "PropertySetter");
    image.add<ComponentAccess>("KavelEngine.UI", "ComponentAccess");
    image.add<ColorTransitionBlock>("KavelEngine.UI", "ColorTransitionBlock");
    image.add<NavigationRecord>("KavelEngine.UI", "NavigationRecord");
    // The slash marks a nested type: scripts see Mode inside NavigationRecord, although the C++
    // enum stands on its own.
    image.add_enum<NavigationMode>("KavelEngine.UI", "NavigationRecord/Mode",
                                   [](srt::EnumBuilder<NavigationMode>& e)
                                   {
                                       e.value("None", NavigationMode::None);
                                       e.value("Horizontal", NavigationMode::Horizontal);
                                       e.value("Vertical", NavigationMode::Vertical);
                                       e.value("Automatic", NavigationMode::Automatic);
                                       e.value("Explicit", NavigationMode::Explicit);
                                   });
    image.add<SpriteStateRecord>("KavelEngine.UI", "SpriteStateRecord");
    // Closed forms are added without a name. The handler list, the transform list and the pool of
    // handler lists are the ones EventExecution's static initializer creates.
    image.add_generic<HandlerList>();
    image.add_generic<ComponentList>();
    image.add_generic<TransformList>();
    image.add_generic<ObjectPool<HandlerList*>>();
    image.add_generic<ObjectPool<ComponentList*>>();
    image.add_generic<ListPool<KavelEngine::Ref<KavelEngine::Component>>>();
}

// One entry per group of types. A new registration function takes effect only once it is listed
// here.
const srt::ImageRegistration kUIToolkitRegistrations[] = {
    &RegisterUIToolkitTypes,
    &RegisterCoreTypes,
    &RegisterEventSystemTypes,
    &RegisterInputModuleTypes,
    &RegisterLayoutTypes,
    &RegisterLayoutGroupTypes,
    &RegisterFitterTypes,
    &RegisterGraphicTypes,
    &RegisterMaskTypes,
    &RegisterTextGraphicTypes,
    &RegisterImageTypes,
    &RegisterControlTypes,
    &RegisterValueControlTypes,
    &RegisterScrollRectTypes,
    &RegisterInputFieldTypes,
    &RegisterMeshEffectTypes,
    &RegisterPhysicsRaycasterTypes,
    &RegisterDefaultControlTypes,
};
} // namespace

void DeclareUIToolkitImage()
{
    // The count comes from the array itself, so entries can be added without touching this call.
    // The table has static storage, so its address stays valid after the function returns.
    srt::DeclareImage("KavelEngine.UI.dll", kUIToolkitRegistrations, std::size(kUIToolkitRegistrations));
}
} // namespace kvui
