/*
 * Describes the event system's types to the script runtime, so that scripts can find them by name.
 * The RegisterClass functions each state one type's base, flags, fields, constructors and methods,
 * with access and serialization marks. RegisterEventSystemTypes then adds the types, enums and
 * generic instances to an image. Whatever exists once per event kind is generated from the single
 * KV_UI_EVENT_KINDS list, by defining a small macro, expanding the list with it and undefining it
 * again.
 */
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/EventSystem/EventTrigger.h"
#include "UIToolkit/EventSystem/Raycasters.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::EventSystems
{
using kvapi::AttributeFactory;

// The string is the name the runtime knows and the template argument is the C++ member behind it,
// so renaming one doesn't rename the other. Family is the .NET metadata term for protected.
void UIBehaviour::RegisterClass(srt::ClassBuilder<UIBehaviour>& c)
{
    c.extends<MonoBehaviour>();
    c.flags(srt::TypeAbstract);
    c.constructor<&UIBehaviour::ctor>(srt::Family);
    // The virtual methods are bound to their _impl bodies but carry the plain name. A class that
    // replaces a body registers the same name again with its own _impl, as BaseRaycaster does for
    // OnEnable.
    c.virtual_method<&UIBehaviour::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&UIBehaviour::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&UIBehaviour::Start_impl>("Start", srt::Family);
    c.virtual_method<&UIBehaviour::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&UIBehaviour::OnDestroy_impl>("OnDestroy", srt::Family);
    // Registered without Family, unlike the callbacks around it, since code outside the class
    // depends on it: EventSystem asks modules and raycasters whether they are active.
    c.virtual_method<&UIBehaviour::IsActive_impl>("IsActive");
    c.virtual_method<&UIBehaviour::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange",
                                                                         srt::Family);
    c.virtual_method<&UIBehaviour::OnBeforeTransformParentChanged_impl>("OnBeforeTransformParentChanged", srt::Family);
    c.virtual_method<&UIBehaviour::OnTransformParentChanged_impl>("OnTransformParentChanged", srt::Family);
    c.virtual_method<&UIBehaviour::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
    c.virtual_method<&UIBehaviour::OnCanvasGroupChanged_impl>("OnCanvasGroupChanged", srt::Family);
    c.virtual_method<&UIBehaviour::OnCanvasHierarchyChanged_impl>("OnCanvasHierarchyChanged", srt::Family);
    c.method<&UIBehaviour::IsDestroyed>("IsDestroyed");
}

void AbstractEventData::RegisterClass(srt::ClassBuilder<AbstractEventData>& c)
{
    c.flags(srt::TypeAbstract);
    c.field<&AbstractEventData::m_Used>("m_Used", srt::Family);
    c.constructor<&AbstractEventData::ctor>(srt::Family);
    c.method<&AbstractEventData::get_used>("get_used");
    c.method<&AbstractEventData::Use>("Use");
    // Virtual, so a derived record can extend it. The input module calls it each time before
    // handing out one of its cached records.
    c.virtual_method<&AbstractEventData::Reset_impl>("Reset");
}

// The record stores only its event system. The current module and the selected object are read
// from that system on each call, so they reflect its state now and not at the time the record was
// made.
void BaseEventData::RegisterClass(srt::ClassBuilder<BaseEventData>& c)
{
    c.extends<AbstractEventData>();
    c.field<&BaseEventData::m_EventSystem>("m_EventSystem", srt::Private);
    c.constructor<&BaseEventData::ctor>();
    c.method<&BaseEventData::get_currentInputModule>("get_currentInputModule");
    c.method<&BaseEventData::get_selectedObject>("get_selectedObject");
    c.method<&BaseEventData::set_selectedObject>("set_selectedObject");
}

void AxisEventData::RegisterClass(srt::ClassBuilder<AxisEventData>& c)
{
    c.extends<BaseEventData>();
    // Keeps the raw input, while moveDir holds the single direction derived from it. Input (0.8,
    // 0.1) with a dead zone of 0.6 is stored unchanged here and becomes Right in moveDir.
    c.field<&AxisEventData::moveVector>("moveVector");
    c.field<&AxisEventData::moveDir>("moveDir");
    c.constructor<&AxisEventData::ctor>();
}

void RaycastResult::RegisterClass(srt::ClassBuilder<RaycastResult>& c)
{
    // Private, with a getter and setter below; the other fields are exposed directly. It is one of
    // the two things get_isValid looks at, the other being module.
    c.field<&RaycastResult::m_GameObject>("m_GameObject", srt::Private);
    c.field<&RaycastResult::module>("module");
    c.field<&RaycastResult::distance>("distance");
    c.field<&RaycastResult::index>("index");
    c.field<&RaycastResult::depth>("depth");
    // Holds a layer ID, not a rank. RaycastComparer turns it into a layer value before ordering,
    // so comparing these numbers directly would give a meaningless order.
    c.field<&RaycastResult::sortingLayer>("sortingLayer");
    c.field<&RaycastResult::sortingOrder>("sortingOrder");
    c.field<&RaycastResult::worldPosition>("worldPosition");
    c.field<&RaycastResult::worldNormal>("worldNormal");
    c.field<&RaycastResult::screenPosition>("screenPosition");
    c.method<&RaycastResult::get_gameObject>("get_gameObject");
    c.method<&RaycastResult::set_gameObject>("set_gameObject");
    c.method<&RaycastResult::get_isValid>("get_isValid");
    c.method<&RaycastResult::Clear>("Clear");
    c.virtual_method<&RaycastResult::ToString>("ToString");
}

void PointerEventData::RegisterClass(srt::ClassBuilder<PointerEventData>& c)
{
    c.extends<BaseEventData>();
    c.field<&PointerEventData::m_PointerPress>("m_PointerPress", srt::Private);
    c.field<&PointerEventData::hovered>("hovered");
    c.field<&PointerEventData::pointerEnter>("pointerEnter");
    c.field<&PointerEventData::lastPress>("lastPress");
    c.field<&PointerEventData::rawPointerPress>("rawPointerPress");
    c.field<&PointerEventData::pointerDrag>("pointerDrag");
    // The two raycasts are kept apart because each leads to its own camera: this one serves
    // get_enterEventCamera and the next one get_pressEventCamera.
    c.field<&PointerEventData::pointerCurrentRaycast>("pointerCurrentRaycast");
    c.field<&PointerEventData::pointerPressRaycast>("pointerPressRaycast");
    c.field<&PointerEventData::eligibleForClick>("eligibleForClick");
    c.field<&PointerEventData::pointerId>("pointerId");
    c.field<&PointerEventData::position>("position");
    c.field<&PointerEventData::delta>("delta");
    c.field<&PointerEventData::pressPosition>("pressPosition");
    // Still registered so that scripts using the old name keep resolving. The attribute attaches
    // to the field just added, and its message names the replacements.
    c.field<&PointerEventData::worldPosition>("worldPosition")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory(
            "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition"));
    c.field<&PointerEventData::worldNormal>("worldNormal")
        .attribute<kvapi::ObsoleteAttribute>(
            kvapi::ObsoleteFactory("Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal"));
    c.field<&PointerEventData::clickTime>("clickTime");
    c.field<&PointerEventData::clickCount>("clickCount");
    c.field<&PointerEventData::scrollDelta>("scrollDelta");
    c.field<&PointerEventData::useDragThreshold>("useDragThreshold");
    c.field<&PointerEventData::dragging>("dragging");
    c.field<&PointerEventData::button>("button");
    c.constructor<&PointerEventData::ctor>();
    c.method<&PointerEventData::get_pointerPress>("get_pointerPress");
    c.method<&PointerEventData::set_pointerPress>("set_pointerPress");
    c.method<&PointerEventData::IsPointerMoving>("IsPointerMoving");
    c.method<&PointerEventData::IsScrolling>("IsScrolling");
    c.method<&PointerEventData::get_enterEventCamera>("get_enterEventCamera");
    c.method<&PointerEventData::get_pressEventCamera>("get_pressEventCamera");
    c.virtual_method<&PointerEventData::ToString_impl>("ToString");
}

// A marker interface with no methods, so there is nothing to record and the parameter stays
// unnamed. It gives the handler interfaces generated below a common base.
void IEventSystemHandler::RegisterClass(srt::ClassBuilder<IEventSystemHandler>&) {}

// Writes one RegisterClass for each event kind. For a Kind of Select it defines
// ISelectHandler::RegisterClass with an abstract method "OnSelect" taking a Record pointer: ##
// joins the identifier, and #Kind makes a literal that merges with "On". The accessor goes unused
// here, but the list passes three arguments to any macro it is given.
#define KV_UI_REGISTER_HANDLER(Kind, accessor, Record)                                                                 \
    void I##Kind##Handler::RegisterClass(srt::ClassBuilder<I##Kind##Handler>& c)                                       \
    {                                                                                                                  \
        c.implements<IEventSystemHandler>();                                                                           \
        c.abstract_method<void(Record*)>("On" #Kind);                                                                  \
    }
KV_UI_EVENT_KINDS(KV_UI_REGISTER_HANDLER)
#undef KV_UI_REGISTER_HANDLER

void BaseRaycaster::RegisterClass(srt::ClassBuilder<BaseRaycaster>& c)
{
    c.extends<UIBehaviour>();
    c.flags(srt::TypeAbstract);
    // An abstract method has no body to point at, so its signature is spelled out as the template
    // argument. It has to match the parameters RaycastAll passes.
    c.abstract_method<void(PointerEventData*, srt::List<RaycastResult>*)>("Raycast");
    c.abstract_method<Camera*()>("get_eventCamera");
    // Kept under its old name and marked obsolete. Hits are ordered by the two priorities
    // registered next, which RaycastComparer reads.
    c.virtual_method<&BaseRaycaster::get_priority_impl>("get_priority")
        .attribute<kvapi::ObsoleteAttribute>(
            kvapi::ObsoleteFactory("Please use sortOrderPriority and renderOrderPriority"));
    c.virtual_method<&BaseRaycaster::get_sortOrderPriority_impl>("get_sortOrderPriority");
    c.virtual_method<&BaseRaycaster::get_renderOrderPriority_impl>("get_renderOrderPriority");
    c.virtual_method<&BaseRaycaster::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&BaseRaycaster::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&BaseRaycaster::ToString_impl>("ToString");
}

void RaycasterManager::RegisterClass(srt::ClassBuilder<RaycasterManager>& c)
{
    // Abstract and sealed together is how .NET metadata expresses a static class: it can be
    // neither instantiated nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // Private, so scripts reach the list through the three methods below, which make sure it
    // exists first.
    c.static_field<&RaycasterManager::s_Raycasters>("s_Raycasters", srt::Private);
    c.method<&RaycasterManager::AddRaycaster>("AddRaycaster");
    c.method<&RaycasterManager::GetRaycasters>("GetRaycasters");
    c.method<&RaycasterManager::RemoveRaycasters>("RemoveRaycasters");
}

void BaseInputModule::RegisterClass(srt::ClassBuilder<BaseInputModule>& c)
{
    c.extends<UIBehaviour>();
    c.flags(srt::TypeAbstract);
    // None of these four fields needs to be saved: the constructor creates the result cache,
    // OnEnable finds the event system, and the two event records are created on first request.
    c.field<&BaseInputModule::m_RaycastResultCache>("m_RaycastResultCache", srt::Family | srt::NotSerialized);
    c.field<&BaseInputModule::m_AxisEventData>("m_AxisEventData", srt::Private | srt::NotSerialized);
    c.field<&BaseInputModule::m_EventSystem>("m_EventSystem", srt::Private | srt::NotSerialized);
    c.field<&BaseInputModule::m_BaseEventData>("m_BaseEventData", srt::Private | srt::NotSerialized);
    c.constructor<&BaseInputModule::ctor>(srt::Family);
    c.method<&BaseInputModule::get_eventSystem>("get_eventSystem", srt::Family);
    // The one step each concrete module has to supply. EventSystem::Update calls it on the current
    // module, in frames where the module didn't change.
    c.abstract_method<void()>("Process");
    c.virtual_method<&BaseInputModule::GetAxisEventData_impl>("GetAxisEventData", srt::Family);
    c.virtual_method<&BaseInputModule::GetBaseEventData_impl>("GetBaseEventData", srt::Family);
    // From here to IsModuleSupported are the hooks that EventSystem calls from outside, so they
    // have no Family mark. The methods that carry one serve the module itself and its subclasses.
    c.virtual_method<&BaseInputModule::IsPointerOverGameObject_impl>("IsPointerOverGameObject");
    c.virtual_method<&BaseInputModule::ShouldActivateModule_impl>("ShouldActivateModule");
    c.virtual_method<&BaseInputModule::DeactivateModule_impl>("DeactivateModule");
    c.virtual_method<&BaseInputModule::ActivateModule_impl>("ActivateModule");
    c.virtual_method<&BaseInputModule::UpdateModule_impl>("UpdateModule");
    c.virtual_method<&BaseInputModule::IsModuleSupported_impl>("IsModuleSupported");
    c.virtual_method<&BaseInputModule::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&BaseInputModule::OnDisable_impl>("OnDisable", srt::Family);
    // DetermineMoveDirection has two overloads, so its bare address would be ambiguous; the cast
    // picks the one that takes the dead zone as an argument.
    c.method<static_cast<MoveDirection (*)(float, float, float)>(&BaseInputModule::DetermineMoveDirection)>(
        "DetermineMoveDirection", srt::Family);
    c.method<&BaseInputModule::FindFirstRaycast>("FindFirstRaycast", srt::Family);
    c.method<&BaseInputModule::FindCommonRoot>("FindCommonRoot", srt::Family);
    c.method<&BaseInputModule::HandlePointerExitAndEnter>("HandlePointerExitAndEnter", srt::Family);
}

void EventSystem::RegisterClass(srt::ClassBuilder<EventSystem>& c)
{
    c.extends<UIBehaviour>();
    // Not saved because UpdateModules rebuilds it from the components on the object whenever a
    // module is enabled or disabled.
    c.field<&EventSystem::m_SystemInputModules>("m_SystemInputModules", srt::Private | srt::NotSerialized);
    c.field<&EventSystem::m_CurrentInputModule>("m_CurrentInputModule", srt::Private | srt::NotSerialized);
    // SerializeField makes a private field part of the saved data. The second attribute lets data
    // stored under the older name "m_Selected" still load into this field, so removing it would
    // lose the value in such data.
    c.field<&EventSystem::m_FirstSelected>("m_FirstSelected", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_Selected"));
    // The constructor gives this field and the drag threshold their defaults, true and 5; being
    // serialized, they can then hold a different value per event system.
    c.field<&EventSystem::m_SendNavigationEvents>("m_SendNavigationEvents", srt::Private).attribute<SerializeField>();
    c.field<&EventSystem::m_DragThreshold>("m_DragThreshold", srt::Private).attribute<SerializeField>();
    c.field<&EventSystem::m_CurrentSelected>("m_CurrentSelected", srt::Private | srt::NotSerialized);
    // Describes a selection change in progress, so it must not be stored: a value of true brought
    // back from saved data would make SetSelectedGameObject refuse every call.
    c.field<&EventSystem::m_SelectionGuard>("m_SelectionGuard", srt::Private | srt::NotSerialized);
    c.field<&EventSystem::m_DummyData>("m_DummyData", srt::Private | srt::NotSerialized);
    // One value shared by all event systems. OnEnable sets it only while it is empty, and
    // OnDisable clears it only if it names the system being disabled.
    c.static_field<&EventSystem::s_Current>("s_Current", srt::Private);
    c.constructor<&EventSystem::ctor>(srt::Family);
    c.method<&EventSystem::get_current>("get_current");
    c.method<&EventSystem::set_current>("set_current");
    c.method<&EventSystem::get_sendNavigationEvents>("get_sendNavigationEvents");
    c.method<&EventSystem::set_sendNavigationEvents>("set_sendNavigationEvents");
    c.method<&EventSystem::get_pixelDragThreshold>("get_pixelDragThreshold");
    c.method<&EventSystem::set_pixelDragThreshold>("set_pixelDragThreshold");
    c.method<&EventSystem::get_currentInputModule>("get_currentInputModule");
    c.method<&EventSystem::get_firstSelectedGameObject>("get_firstSelectedGameObject");
    c.method<&EventSystem::set_firstSelectedGameObject>("set_firstSelectedGameObject");
    c.method<&EventSystem::get_currentSelectedGameObject>("get_currentSelectedGameObject");
    // Retained for scripts that still refer to it, though the getter only ever returns null.
    c.method<&EventSystem::get_lastSelectedGameObject>("get_lastSelectedGameObject")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory("lastSelectedGameObject is no longer supported"));
    c.method<&EventSystem::get_alreadySelecting>("get_alreadySelecting");
    c.method<&EventSystem::get_baseEventDataCache>("get_baseEventDataCache", srt::Private);
    c.method<&EventSystem::UpdateModules>("UpdateModules");
    // Both overloads are registered under one name and told apart by their parameters. The casts
    // are required because the name alone doesn't say which overload is meant; the same holds for
    // IsPointerOverGameObject below.
    c.method<static_cast<void (EventSystem::*)(GameObject*, BaseEventData*)>(&EventSystem::SetSelectedGameObject)>(
        "SetSelectedGameObject");
    c.method<static_cast<void (EventSystem::*)(GameObject*)>(&EventSystem::SetSelectedGameObject)>(
        "SetSelectedGameObject");
    c.method<&EventSystem::RaycastAll>("RaycastAll");
    c.method<static_cast<bool (EventSystem::*)()>(&EventSystem::IsPointerOverGameObject)>("IsPointerOverGameObject");
    c.method<static_cast<bool (EventSystem::*)(int32_t)>(&EventSystem::IsPointerOverGameObject)>(
        "IsPointerOverGameObject");
    c.virtual_method<&EventSystem::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&EventSystem::OnDisable_impl>("OnDisable", srt::Family);
    // Private like ChangeEventModule, since both are steps of Update and depend on its order:
    // ticking first, then choosing, then processing.
    c.method<&EventSystem::TickModules>("TickModules", srt::Private);
    c.method<&EventSystem::Update>("Update", srt::Family);
    c.method<&EventSystem::ChangeEventModule>("ChangeEventModule", srt::Private);
    c.virtual_method<&EventSystem::ToString_impl>("ToString");
}

void TriggerEvent::RegisterClass(srt::ClassBuilder<TriggerEvent>& c)
{
    c.extends<ListenerEvent<srt::Object*>>();
    // The serializable flag here and on Entry lets a trigger's entries be saved with the
    // component: the list holds entries, and each entry holds a callback of this type.
    c.flags(srt::TypeSerializable);
    c.constructor<&TriggerEvent::ctor>();
}

void EventTrigger::Entry::RegisterClass(srt::ClassBuilder<Entry>& c)
{
    c.flags(srt::TypeSerializable);
    // Decides which event the entry answers to. EventTrigger::Execute invokes the callback only
    // when this equals the id it was given.
    c.field<&Entry::eventID>("eventID");
    c.field<&Entry::callback>("callback");
    c.constructor<&Entry::ctor>();
}

void EventTrigger::RegisterClass(srt::ClassBuilder<EventTrigger>& c)
{
    c.extends<MonoBehaviour>();
// Makes the trigger implement every handler interface in the list, so it counts as a handler for
// all event kinds, including those for which it has no entry.
#define KV_UI_TRIGGER_IMPLEMENTS(Kind, accessor, Record) c.implements<I##Kind##Handler>();
    KV_UI_EVENT_KINDS(KV_UI_TRIGGER_IMPLEMENTS)
#undef KV_UI_TRIGGER_IMPLEMENTS
    c.field<&EventTrigger::m_Delegates>("m_Delegates", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            AttributeFactory<Serialization::FormerlySerializedAsAttribute>("delegates"));
    c.constructor<&EventTrigger::ctor>(srt::Family);
    // Creates the list on first use, so scripts can add entries straight away and Execute needs no
    // null check on the list.
    c.method<&EventTrigger::get_triggers>("get_triggers");
    c.method<&EventTrigger::set_triggers>("set_triggers");
    c.method<&EventTrigger::get_delegates>("get_delegates");
    c.method<&EventTrigger::set_delegates>("set_delegates");
    c.method<&EventTrigger::Execute>("Execute", srt::Private);
// Takes the address of a member for each kind, so a kind added to the list without a matching On
// method in EventTrigger fails to compile here.
#define KV_UI_TRIGGER_METHOD(Kind, accessor, Record) c.method<&EventTrigger::On##Kind>("On" #Kind);
    KV_UI_EVENT_KINDS(KV_UI_TRIGGER_METHOD)
#undef KV_UI_TRIGGER_METHOD
}
} // namespace KavelEngine::EventSystems

namespace kvui
{
// In this sequence every base stands before the types that extend it: UIBehaviour comes first,
// AbstractEventData precedes BaseEventData, and BaseEventData precedes the axis and pointer
// records. Keep to that when adding a type.
void RegisterEventSystemTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::EventSystems;
    constexpr const char* ns = "KavelEngine.EventSystems";
    image.add<UIBehaviour>(ns, "UIBehaviour");
    // Each enum entry pairs a script name with the C++ enumerator, so the number comes from the
    // enumerator and not from the order of these calls.
    image.add_enum<MoveDirection>(ns, "MoveDirection",
                                  [](srt::EnumBuilder<MoveDirection>& e)
                                  {
                                      e.value("Left", MoveDirection::Left);
                                      e.value("Up", MoveDirection::Up);
                                      e.value("Right", MoveDirection::Right);
                                      e.value("Down", MoveDirection::Down);
                                      e.value("None", MoveDirection::None);
                                  });
    image.add_enum<InputButton>(ns, "InputButton",
                                [](srt::EnumBuilder<InputButton>& e)
                                {
                                    e.value("Left", InputButton::Left);
                                    e.value("Right", InputButton::Right);
                                    e.value("Middle", InputButton::Middle);
                                });
    image.add_enum<FramePressState>(ns, "FramePressState",
                                    [](srt::EnumBuilder<FramePressState>& e)
                                    {
                                        e.value("Pressed", FramePressState::Pressed);
                                        e.value("Released", FramePressState::Released);
                                        e.value("PressedAndReleased", FramePressState::PressedAndReleased);
                                        e.value("NotChanged", FramePressState::NotChanged);
                                    });
    image.add_enum<EventTriggerType>(ns, "EventTriggerType",
                                     [](srt::EnumBuilder<EventTriggerType>& e)
                                     {
// Both the name and the value come from Kind, so the script enum can't drift from the handler
// interfaces. A kind without an EventTriggerType enumerator stops the build.
#define KV_UI_TRIGGER_TYPE(Kind, accessor, Record) e.value(#Kind, EventTriggerType::Kind);
                                         KV_UI_EVENT_KINDS(KV_UI_TRIGGER_TYPE)
#undef KV_UI_TRIGGER_TYPE
                                     });
    image.add<AbstractEventData>(ns, "AbstractEventData");
    image.add<BaseEventData>(ns, "BaseEventData");
    image.add<AxisEventData>(ns, "AxisEventData");
    image.add<RaycastResult>(ns, "RaycastResult");
    image.add<PointerEventData>(ns, "PointerEventData");
    image.add<IEventSystemHandler>(ns, "IEventSystemHandler");
// Adds two things per kind: the handler interface, and the EventFunction instance for that
// interface. The macro expands to two plain statements, so it can't serve as the body of an
// unbraced if or loop.
#define KV_UI_ADD_HANDLER(Kind, accessor, Record)                                                                      \
    image.add<I##Kind##Handler>(ns, "I" #Kind "Handler");                                                              \
    image.add_generic<EventFunction<I##Kind##Handler>>();
    KV_UI_EVENT_KINDS(KV_UI_ADD_HANDLER)
#undef KV_UI_ADD_HANDLER
    image.add<BaseRaycaster>(ns, "BaseRaycaster");
    image.add<RaycasterManager>(ns, "RaycasterManager");
    image.add<BaseInputModule>(ns, "BaseInputModule");
    image.add<EventSystem>(ns, "EventSystem");
    image.add<TriggerEvent>(ns, "TriggerEvent");
    image.add<EventTrigger>(ns, "EventTrigger");
    // Entry belongs to EventTrigger, so it is added under its outer type and takes no namespace of
    // its own.
    image.add_nested<EventTrigger, EventTrigger::Entry>("Entry");
    // The closed list types that the event system creates: raycast hits, hovered objects,
    // raycasters, input modules and trigger entries. The element type has to match exactly; a list
    // of Ref<BaseInputModule> and a list of BaseInputModule pointers would be two different types.
    image.add_generic<srt::List<RaycastResult>>();
    image.add_generic<srt::List<KavelEngine::Ref<KavelEngine::GameObject>>>();
    image.add_generic<srt::List<BaseRaycaster*>>();
    image.add_generic<srt::List<KavelEngine::Ref<BaseInputModule>>>();
    image.add_generic<srt::List<EventTrigger::Entry*>>();
}
} // namespace kvui
