/*
 * Describes the input modules to the script runtime: their fields, constructors and methods by
 * name, with visibility and serialization flags. RegisterInputModuleTypes adds the classes to an
 * image, and each RegisterClass fills in the builder for its own type. The string names are
 * separate from the C++ identifiers, so renaming a member in code does not rename it for scripts
 * or saved data. Methods with an _impl suffix are bound under the plain name as virtual methods,
 * while accessors and helpers are bound as ordinary ones.
 */
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "UIToolkit/EventSystem/InputModules.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::EventSystems
{
using kvapi::AttributeFactory;

// Both fields and the constructor are registered without a visibility flag, unlike those of
// ButtonState and MouseState, whose fields are private and whose constructors carry srt::Family.
void PointerInputModule::MouseButtonEventData::RegisterClass(srt::ClassBuilder<MouseButtonEventData>& c)
{
    c.field<&MouseButtonEventData::buttonState>("buttonState");
    c.field<&MouseButtonEventData::buttonData>("buttonData");
    c.constructor<&MouseButtonEventData::ctor>();
    c.method<&MouseButtonEventData::PressedThisFrame>("PressedThisFrame");
    c.method<&MouseButtonEventData::ReleasedThisFrame>("ReleasedThisFrame");
}

void PointerInputModule::ButtonState::RegisterClass(srt::ClassBuilder<ButtonState>& c)
{
    // The fields stay private to scripts, which reach them through the get_ and set_ methods
    // registered below.
    c.field<&ButtonState::m_Button>("m_Button", srt::Private);
    c.field<&ButtonState::m_EventData>("m_EventData", srt::Private);
    c.constructor<&ButtonState::ctor>(srt::Family);
    c.method<&ButtonState::get_button>("get_button");
    c.method<&ButtonState::set_button>("set_button");
    c.method<&ButtonState::get_eventData>("get_eventData");
    c.method<&ButtonState::set_eventData>("set_eventData");
}

void PointerInputModule::MouseState::RegisterClass(srt::ClassBuilder<MouseState>& c)
{
    // The list itself is private; scripts go through GetButtonState and SetButtonState, so the
    // tracked entries are changed in one place.
    c.field<&MouseState::m_TrackedButtons>("m_TrackedButtons", srt::Private);
    c.constructor<&MouseState::ctor>(srt::Family);
    c.method<&MouseState::AnyPressesThisFrame>("AnyPressesThisFrame");
    c.method<&MouseState::AnyReleasesThisFrame>("AnyReleasesThisFrame");
    c.method<&MouseState::GetButtonState>("GetButtonState");
    c.method<&MouseState::SetButtonState>("SetButtonState");
}

void PointerInputModule::RegisterClass(srt::ClassBuilder<PointerInputModule>& c)
{
    c.extends<BaseInputModule>();
    // Marks the class as abstract to the runtime: it is a base for the concrete modules, not a
    // component to be created by itself.
    c.flags(srt::TypeAbstract);
    // Pointer records and mouse state describe input in progress, so NotSerialized keeps them out
    // of saved data. Derived script classes can reach m_PointerData through srt::Family, but
    // m_MouseState is private.
    c.field<&PointerInputModule::m_PointerData>("m_PointerData", srt::Family | srt::NotSerialized);
    c.field<&PointerInputModule::m_MouseState>("m_MouseState", srt::Private | srt::NotSerialized);
    c.constructor<&PointerInputModule::ctor>(srt::Family);
    // GetMousePointerEventData is overloaded, so its bare address would be ambiguous as a template
    // argument. The cast picks the version without parameters.
    c.method<static_cast<MouseState* (PointerInputModule::*)()>(&PointerInputModule::GetMousePointerEventData)>(
        "GetMousePointerEventData", srt::Family);
    // Takes the same script name as the overload above and is told apart by its int32_t parameter.
    // Only this version is virtual, so it is the one to override.
    c.virtual_method<&PointerInputModule::GetMousePointerEventData_impl>("GetMousePointerEventData", srt::Family);
    c.virtual_method<&PointerInputModule::ProcessMove_impl>("ProcessMove", srt::Family);
    c.virtual_method<&PointerInputModule::ProcessDrag_impl>("ProcessDrag", srt::Family);
    // This method and ToString carry no srt::Family flag, unlike the three virtual steps above,
    // which are meant for derived modules.
    c.virtual_method<&PointerInputModule::IsPointerOverGameObject_impl>("IsPointerOverGameObject");
    c.virtual_method<&PointerInputModule::ToString_impl>("ToString");
    c.method<&PointerInputModule::GetPointerData>("GetPointerData", srt::Family);
    c.method<&PointerInputModule::RemovePointerData>("RemovePointerData", srt::Family);
    c.method<&PointerInputModule::GetTouchPointerEventData>("GetTouchPointerEventData", srt::Family);
    // CopyFromTo, StateForMouseButton and ShouldStartDrag are static members. They go through the
    // same c.method call as the instance methods, with the difference carried by the type of the
    // function pointer.
    c.method<&PointerInputModule::CopyFromTo>("CopyFromTo", srt::Family);
    c.method<&PointerInputModule::StateForMouseButton>("StateForMouseButton", srt::Family);
    c.method<&PointerInputModule::GetLastPointerEventData>("GetLastPointerEventData", srt::Family);
    c.method<&PointerInputModule::ShouldStartDrag>("ShouldStartDrag", srt::Private);
    c.method<&PointerInputModule::ClearSelection>("ClearSelection", srt::Family);
    c.method<&PointerInputModule::DeselectIfSelectionChanged>("DeselectIfSelectionChanged", srt::Family);
    // ProcessPress and its extra touch flag are not registered here; ProcessTouchPress is the name
    // that scripts see for that step.
    c.method<&PointerInputModule::ProcessTouchPress>("ProcessTouchPress", srt::Family);
    c.method<&PointerInputModule::ProcessTouchEvents>("ProcessTouchEvents", srt::Private);
}

void StandaloneInputModule::RegisterClass(srt::ClassBuilder<StandaloneInputModule>& c)
{
    c.extends<PointerInputModule>();
    // The path places the component in the editor's menu under Event.
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("Event/Standalone Input Module"));
    // The five fields flagged NotSerialized hold navigation and mouse history between updates.
    // Saving them would carry one session's timing and positions into the next.
    c.field<&StandaloneInputModule::m_PrevActionTime>("m_PrevActionTime", srt::Private | srt::NotSerialized);
    c.field<&StandaloneInputModule::m_LastMoveVector>("m_LastMoveVector", srt::Private | srt::NotSerialized);
    c.field<&StandaloneInputModule::m_ConsecutiveMoveCount>("m_ConsecutiveMoveCount",
                                                            srt::Private | srt::NotSerialized);
    c.field<&StandaloneInputModule::m_LastMousePosition>("m_LastMousePosition", srt::Private | srt::NotSerialized);
    c.field<&StandaloneInputModule::m_MousePosition>("m_MousePosition", srt::Private | srt::NotSerialized);
    // SerializeField stores a field although it is private, so the axis and button names, the
    // repeat settings and the activation flag can be edited and saved. Their registered names are
    // part of the saved format.
    c.field<&StandaloneInputModule::m_HorizontalAxis>("m_HorizontalAxis", srt::Private).attribute<SerializeField>();
    c.field<&StandaloneInputModule::m_VerticalAxis>("m_VerticalAxis", srt::Private).attribute<SerializeField>();
    c.field<&StandaloneInputModule::m_SubmitButton>("m_SubmitButton", srt::Private).attribute<SerializeField>();
    c.field<&StandaloneInputModule::m_CancelButton>("m_CancelButton", srt::Private).attribute<SerializeField>();
    c.field<&StandaloneInputModule::m_InputActionsPerSecond>("m_InputActionsPerSecond", srt::Private)
        .attribute<SerializeField>();
    c.field<&StandaloneInputModule::m_RepeatDelay>("m_RepeatDelay", srt::Private).attribute<SerializeField>();
    // The former name lets data saved as m_AllowActivationOnMobileDevice load into this field.
    // Removing the attribute would make such data fall back to the constructor's value, and a
    // further rename needs the current name kept in the same way.
    c.field<&StandaloneInputModule::m_ForceModuleActive>("m_ForceModuleActive", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_AllowActivationOnMobileDevice"));
    c.constructor<&StandaloneInputModule::ctor>(srt::Family);
    c.method<&StandaloneInputModule::get_inputMode>("get_inputMode");
    // The allowActivationOnMobileDevice accessors stay registered beside the forceModuleActive
    // ones, so scripts using either name reach the same flag.
    c.method<&StandaloneInputModule::get_allowActivationOnMobileDevice>("get_allowActivationOnMobileDevice");
    c.method<&StandaloneInputModule::set_allowActivationOnMobileDevice>("set_allowActivationOnMobileDevice");
    c.method<&StandaloneInputModule::get_forceModuleActive>("get_forceModuleActive");
    c.method<&StandaloneInputModule::set_forceModuleActive>("set_forceModuleActive");
    c.method<&StandaloneInputModule::get_inputActionsPerSecond>("get_inputActionsPerSecond");
    c.method<&StandaloneInputModule::set_inputActionsPerSecond>("set_inputActionsPerSecond");
    c.method<&StandaloneInputModule::get_repeatDelay>("get_repeatDelay");
    c.method<&StandaloneInputModule::set_repeatDelay>("set_repeatDelay");
    c.method<&StandaloneInputModule::get_horizontalAxis>("get_horizontalAxis");
    c.method<&StandaloneInputModule::set_horizontalAxis>("set_horizontalAxis");
    c.method<&StandaloneInputModule::get_verticalAxis>("get_verticalAxis");
    c.method<&StandaloneInputModule::set_verticalAxis>("set_verticalAxis");
    c.method<&StandaloneInputModule::get_submitButton>("get_submitButton");
    c.method<&StandaloneInputModule::set_submitButton>("set_submitButton");
    c.method<&StandaloneInputModule::get_cancelButton>("get_cancelButton");
    c.method<&StandaloneInputModule::set_cancelButton>("set_cancelButton");
    // The six overrides from here to Process are the module's life cycle; they are registered
    // without srt::Family, while the Send and ProcessMouse helpers after them are kept to derived
    // classes.
    c.virtual_method<&StandaloneInputModule::UpdateModule_impl>("UpdateModule");
    c.virtual_method<&StandaloneInputModule::IsModuleSupported_impl>("IsModuleSupported");
    c.virtual_method<&StandaloneInputModule::ShouldActivateModule_impl>("ShouldActivateModule");
    c.virtual_method<&StandaloneInputModule::ActivateModule_impl>("ActivateModule");
    c.virtual_method<&StandaloneInputModule::DeactivateModule_impl>("DeactivateModule");
    c.virtual_method<&StandaloneInputModule::Process_impl>("Process");
    c.method<&StandaloneInputModule::SendUpdateEventToSelectedObject>("SendUpdateEventToSelectedObject",
                                                                      srt::Family);
    // Private, unlike the neighbouring Send methods: a derived script class can call
    // SendMoveEventToSelectedObject but not the vector reading on its own.
    c.method<&StandaloneInputModule::GetRawMoveVector>("GetRawMoveVector", srt::Private);
    c.method<&StandaloneInputModule::SendMoveEventToSelectedObject>("SendMoveEventToSelectedObject", srt::Family);
    c.method<&StandaloneInputModule::SendSubmitEventToSelectedObject>("SendSubmitEventToSelectedObject", srt::Family);
    // Both ProcessMouseEvent overloads need a cast to choose one address. Neither is virtual, and
    // the version without parameters passes 0 to the other.
    c.method<static_cast<void (StandaloneInputModule::*)()>(&StandaloneInputModule::ProcessMouseEvent)>(
        "ProcessMouseEvent", srt::Family);
    c.method<static_cast<void (StandaloneInputModule::*)(int32_t)>(&StandaloneInputModule::ProcessMouseEvent)>(
        "ProcessMouseEvent", srt::Family);
    c.method<&StandaloneInputModule::ProcessMousePress>("ProcessMousePress", srt::Family);
}

void TouchInputModule::RegisterClass(srt::ClassBuilder<TouchInputModule>& c)
{
    c.extends<PointerInputModule>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("Event/Touch Input Module"));
    // Both positions are working state for the mouse, so they are left out of saved data, as in
    // StandaloneInputModule.
    c.field<&TouchInputModule::m_LastMousePosition>("m_LastMousePosition", srt::Private | srt::NotSerialized);
    c.field<&TouchInputModule::m_MousePosition>("m_MousePosition", srt::Private | srt::NotSerialized);
    // Keeps data saved as m_AllowActivationOnStandalone loading. The older name differs from the
    // one in StandaloneInputModule, so the two attributes are not interchangeable.
    c.field<&TouchInputModule::m_ForceModuleActive>("m_ForceModuleActive", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_AllowActivationOnStandalone"));
    c.constructor<&TouchInputModule::ctor>(srt::Family);
    c.method<&TouchInputModule::get_allowActivationOnStandalone>("get_allowActivationOnStandalone");
    c.method<&TouchInputModule::set_allowActivationOnStandalone>("set_allowActivationOnStandalone");
    c.method<&TouchInputModule::get_forceModuleActive>("get_forceModuleActive");
    c.method<&TouchInputModule::set_forceModuleActive>("set_forceModuleActive");
    c.virtual_method<&TouchInputModule::UpdateModule_impl>("UpdateModule");
    c.virtual_method<&TouchInputModule::IsModuleSupported_impl>("IsModuleSupported");
    c.method<&TouchInputModule::UseFakeInput>("UseFakeInput", srt::Private);
    c.virtual_method<&TouchInputModule::ShouldActivateModule_impl>("ShouldActivateModule");
    c.virtual_method<&TouchInputModule::Process_impl>("Process");
    c.method<&TouchInputModule::FakeTouches>("FakeTouches", srt::Private);
    c.virtual_method<&TouchInputModule::DeactivateModule_impl>("DeactivateModule");
    // Replaces the ToString that PointerInputModule registers; StandaloneInputModule registers
    // none and keeps the inherited one.
    c.virtual_method<&TouchInputModule::ToString_impl>("ToString");
}
} // namespace KavelEngine::EventSystems

namespace kvui
{
// Adds the base module ahead of its nested types and of the two modules that extend it, then the
// collection types that their fields use.
void RegisterInputModuleTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::EventSystems;
    constexpr const char* ns = "KavelEngine.EventSystems";
    image.add<PointerInputModule>(ns, "PointerInputModule");
    // A nested type is given its outer type as a template argument and only its short name, with
    // no namespace.
    image.add_nested<PointerInputModule, PointerInputModule::MouseButtonEventData>("MouseButtonEventData");
    image.add_nested<PointerInputModule, PointerInputModule::ButtonState>("ButtonState");
    image.add_nested<PointerInputModule, PointerInputModule::MouseState>("MouseState");
    image.add<StandaloneInputModule>(ns, "StandaloneInputModule");
    // The enum states its nesting in the name instead, with a slash between the outer type and
    // InputMode.
    image.add_enum<StandaloneInputModule::InputMode>(ns, "StandaloneInputModule/InputMode",
                                                     [](srt::EnumBuilder<StandaloneInputModule::InputMode>& e)
                                                     {
                                                         // Each script name is paired with its C++ constant
                                                         // by hand, so a value added to InputMode needs a
                                                         // line here too.
                                                         e.value("Mouse", StandaloneInputModule::InputMode::Mouse);
                                                         e.value("Buttons", StandaloneInputModule::InputMode::Buttons);
                                                     });
    image.add<TouchInputModule>(ns, "TouchInputModule");
    // These instantiations match the types of m_PointerData and m_TrackedButtons exactly; changing
    // the key or element type of either field means changing its line here.
    srt::RegisterDictionary<int32_t, PointerEventData*>(image);
    image.add_generic<srt::List<PointerInputModule::ButtonState*>>();
}
} // namespace kvui
