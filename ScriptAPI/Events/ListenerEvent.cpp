#include "ScriptAPI/Events/ListenerEvent.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Math/Vector2.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const srt::Class* EngineObjectClass()
{
    return srt::ClassOf<KavelEngine::Object>();
}

// The CLR's primitive types: the numeric ones, booleans, characters and native integers.
bool IsPrimitive(const srt::Class* klass)
{
    if (klass == nullptr || klass->kind == srt::ClassKind::Enum)
        return false;
    const int32_t code = klass->typeCode;
    return (code >= srt::kTypeBoolean && code <= srt::kTypeDouble) || code == srt::kTypeIntPtr ||
           code == srt::kTypeUIntPtr;
}

bool IsReference(const srt::Class* klass)
{
    return klass != nullptr && !klass->IsValueType();
}

// Whether an argument of class `argument` can be passed to a parameter of
// class `parameter`, as the runtime's default method binder accepts it: the
// same class, a reference to a base class or interface, or anything to an
// object parameter.
bool ParameterTakes(const srt::Class* parameter, const srt::Class* argument)
{
    if (parameter == argument)
        return true;
    if (parameter == srt::ClassOf<srt::Object>())
        return true;
    return IsReference(parameter) && IsReference(argument) && srt::ClassIsSubclassOf(argument, parameter);
}

// The method of that name declared on the class whose parameters take the
// types: an exact match first, else the first that takes them.
const srt::Method* MethodTaking(const srt::Class* klass, const std::string& name,
                                std::initializer_list<const srt::Class*> types)
{
    const srt::Method* taking = nullptr;
    for (const srt::Method* method : klass->methods)
    {
        if (method->IsStatic() || method->genericDefinition || method->name != name ||
            method->params.size() != types.size())
            continue;
        bool exact = true;
        bool takes = true;
        size_t i = 0;
        for (const srt::Class* type : types)
        {
            const srt::Type* param = method->params[i++];
            if (param == nullptr || param->byRef)
            {
                takes = exact = false;
                break;
            }
            exact = exact && param->klass == type;
            takes = takes && ParameterTakes(param->klass, type);
        }
        if (exact)
            return method;
        if (takes && taking == nullptr)
            taking = method;
    }
    return taking;
}

srt::IntPtr MethodHandle(const srt::Method* method)
{
    return srt::IntPtr{reinterpret_cast<intptr_t>(method)};
}

const srt::Method* MethodOf(srt::IntPtr handle)
{
    return reinterpret_cast<const srt::Method*>(handle.value);
}

bool IsNullOrEmpty(const srt::String* text)
{
    return text == nullptr || text->length == 0;
}

// Whether a delegate of that Invoke can call the method.
bool DelegateFits(const srt::Method* invoke, const srt::Method* method)
{
    if (invoke == nullptr || method->params.size() != invoke->params.size())
        return false;
    for (size_t i = 0; i < method->params.size(); ++i)
    {
        const srt::Type* wanted = invoke->params[i];
        const srt::Type* given = method->params[i];
        if (wanted == nullptr || given == nullptr || wanted->byRef != given->byRef)
            return false;
        if (wanted->klass != given->klass && !(IsReference(wanted->klass) && IsReference(given->klass)))
            return false;
    }
    return true;
}

// "KavelEngine.ListenerEvent`1[System.Boolean], KavelEngine": the name of the
// class and of its image without the ".dll".
std::string AssemblyQualifiedName(const srt::Class* klass)
{
    std::string image = klass->image != nullptr ? klass->image->name : "";
    if (image.size() > 4 && image.compare(image.size() - 4, 4, ".dll") == 0)
        image.resize(image.size() - 4);
    return srt::ClassGetFullName(klass) + ", " + image;
}

const srt::Class* ClassFromFullName(const srt::Image* image, std::string fullName)
{
    if (image == nullptr)
        return nullptr;
    std::replace(fullName.begin(), fullName.end(), '+', '/');
    const size_t dot = fullName.rfind('.', fullName.find('/'));
    if (dot == std::string::npos)
        return srt::ClassFromName(image, "", fullName.c_str());
    return srt::ClassFromName(image, fullName.substr(0, dot).c_str(), fullName.substr(dot + 1).c_str());
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
} // namespace

namespace kvapi
{
const srt::Class* ResolveStoredTypeName(srt::String* name)
{
    const std::string text = srt::StringToUTF8(name);
    const size_t comma = text.find(',');
    const std::string typeName = Trimmed(text.substr(0, comma));
    if (const srt::Class* found = ClassFromFullName(srt::ImageOpen("KavelEngine.dll"), typeName))
        return found;
    if (comma == std::string::npos)
        return ClassFromFullName(srt::GetCorlib(), typeName);
    const std::string assembly = Trimmed(text.substr(comma + 1, text.find(',', comma + 1) - comma - 1));
    const srt::Image* image = srt::ImageOpen(assembly.c_str());
    if (image == nullptr)
        image = srt::ImageOpen((assembly + ".dll").c_str());
    return ClassFromFullName(image, typeName);
}

const srt::Class* EventsGenericDefinition(const char* name)
{
    return srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine", name);
}

const srt::Method* DelegateInvokeMethod(const srt::Class* delegateClass)
{
    return srt::ClassGetMethodByName(delegateClass, "Invoke", -1, srt::kLookupInstanceOnly);
}
} // namespace kvapi

namespace KavelEngine
{
// ---- Delegates -------------------------------------------------------------

srt::Delegate* DelegateReflection::CreateDelegate(srt::IntPtr method, srt::SystemType* delegateType,
                                                  srt::Object* target)
{
    const srt::Class* klass = srt::ClassFromSystemType(srt::Checked(delegateType));
    const srt::Method* record = MethodOf(method);
    if (record == nullptr)
        srt::RaiseArgumentNull("method");
    if (!DelegateFits(kvapi::DelegateInvokeMethod(klass), record))
        srt::RaiseArgument("method arguments are incompatible");
    srt::Delegate* created = srt::DelegateNew(klass, record->IsStatic() ? nullptr : target, record);
    if (created == nullptr)
        kvapi::RaiseOutOfMemory();
    return created;
}

srt::IntPtr DelegateReflection::GetMethodInfo(srt::Delegate* action)
{
    return srt::Checked(action)->_method;
}

// ---- Stored arguments ------------------------------------------------------

void ListenerArguments::TrimTypeName()
{
    if (IsNullOrEmpty(m_ObjectValueTypeName))
        return;
    static const char* const kMarkers[] = {", Version=", ", Culture=", ", PublicKeyToken="};
    const std::u16string text(m_ObjectValueTypeName->chars(), static_cast<size_t>(m_ObjectValueTypeName->length));
    size_t cut = std::u16string::npos;
    for (const char* marker : kMarkers)
    {
        const std::u16string wide(marker, marker + std::char_traits<char>::length(marker));
        cut = std::min(cut, text.find(wide));
    }
    if (cut != std::u16string::npos)
        m_ObjectValueTypeName = srt::StringFromUTF16(text.data(), cut);
}

// ---- Calls -----------------------------------------------------------------

void ListenerCallBase::ctor(srt::Object* target, srt::IntPtr method)
{
    if (target == nullptr)
        srt::RaiseArgumentNull("target");
    if (method.value == 0)
        srt::RaiseArgumentNull("method");
}

void ListenerCallBase::CheckArgument(srt::Object* argument, const srt::Class* expected)
{
    if (argument == nullptr || srt::ClassIsSubclassOf(argument->klass, expected))
        return;
    // The runtime's type test takes an enumeration for its underlying type and
    // back; the unboxing that follows does not.
    const srt::Class* given = argument->klass;
    if ((given->enumBase != nullptr && given->enumBase == expected) ||
        (expected->enumBase != nullptr && expected->enumBase == given))
        return;
    srt::String* text = kvapi::FormatValues("Passed argument is of type {0}, but {1} was expected.",
                                            {srt::StringNew(srt::ClassGetFullName(given).c_str()),
                                             srt::StringNew(srt::ClassGetFullName(expected).c_str())});
    srt::RaiseArgument(srt::StringToUTF8(text).c_str());
}

// ---- The call list -----------------------------------------------------------

void ListenerCallList::ctor()
{
    m_StoredCalls = kvapi::NewObject<srt::List<ListenerCallBase*>>();
    m_StoredCalls->ctor();
    m_AddedCalls = kvapi::NewObject<srt::List<ListenerCallBase*>>();
    m_AddedCalls->ctor();
    m_ExecutionList = kvapi::NewObject<srt::List<ListenerCallBase*>>();
    m_ExecutionList->ctor();
    m_Rebuild = true;
}

void ListenerCallList::AddStoredCall(ListenerCallBase* call)
{
    srt::Checked(m_StoredCalls)->Add(call);
    m_Rebuild = true;
}

void ListenerCallList::AddListener(ListenerCallBase* call)
{
    srt::Checked(m_AddedCalls)->Add(call);
    m_Rebuild = true;
}

void ListenerCallList::RemoveListener(srt::Object* target, srt::IntPtr method)
{
    srt::List<ListenerCallBase*>* added = srt::Checked(m_AddedCalls);
    // Every match is found before anything is removed, so a raising Matches
    // leaves the list whole.
    std::vector<ListenerCallBase*> matches;
    for (int32_t i = 0; i < added->get_Count(); ++i)
        if (ListenerCallBase* call = added->get_Item(i); srt::Checked(call)->Matches(target, method))
            matches.push_back(call);
    for (int32_t i = added->get_Count(); i-- > 0;)
        if (std::find(matches.begin(), matches.end(), added->get_Item(i)) != matches.end())
            added->RemoveAt(i);
    m_Rebuild = true;
}

void ListenerCallList::ClearStoredCalls()
{
    srt::Checked(m_StoredCalls)->Clear();
    m_Rebuild = true;
}

void ListenerCallList::RebuildExecutionList(srt::List<ListenerCallBase*>* execution)
{
    execution->Clear();
    for (int32_t i = 0; i < m_StoredCalls->get_Count(); ++i)
        execution->Add(m_StoredCalls->get_Item(i));
    for (int32_t i = 0; i < m_AddedCalls->get_Count(); ++i)
        execution->Add(m_AddedCalls->get_Item(i));
    m_Rebuild = false;
}

// ---- Stored listeners ----------------------------------------------------------

void PersistentListener::ctor()
{
    m_ArgumentMode = ListenerArgumentMode::FromEvent;
    m_ArgumentValues = kvapi::NewObject<ListenerArguments>();
    m_ArgumentValues->ctor();
    m_State = ListenerCallState::OnDefault;
}

bool PersistentListener::IsUsable()
{
    return m_Target != nullptr && !IsNullOrEmpty(m_MethodToCall);
}

ListenerCallBase* PersistentListener::ToCall(ListenerEventBase* event)
{
    if (event == nullptr || m_State == ListenerCallState::Off)
        return nullptr;
    const srt::IntPtr method = event->LookupMethod(this);
    if (method.value == 0)
        return nullptr;
    srt::Object* target = m_Target.object();
    switch (m_ArgumentMode)
    {
    case ListenerArgumentMode::FromEvent:
        return event->MakeCall(target, method);
    case ListenerArgumentMode::NoArgument:
    {
        auto* call = kvapi::NewObject<ListenerCall<>>();
        call->ctor(target, method);
        return call;
    }
    case ListenerArgumentMode::ObjectArgument:
        return MakeObjectArgumentCall(target, method, m_ArgumentValues);
    case ListenerArgumentMode::IntArgument:
    {
        auto* call = kvapi::NewObject<FixedArgumentCall<int32_t>>();
        call->ctor(target, method, srt::Checked(m_ArgumentValues)->m_IntValue);
        return call;
    }
    case ListenerArgumentMode::FloatArgument:
    {
        auto* call = kvapi::NewObject<FixedArgumentCall<float>>();
        call->ctor(target, method, srt::Checked(m_ArgumentValues)->m_FloatValue);
        return call;
    }
    case ListenerArgumentMode::StringArgument:
    {
        auto* call = kvapi::NewObject<FixedArgumentCall<srt::Object*>>();
        call->ctor(target, method, srt::Checked(m_ArgumentValues)->m_StringValue, srt::ClassOf<srt::String>());
        return call;
    }
    case ListenerArgumentMode::BoolArgument:
    {
        auto* call = kvapi::NewObject<FixedArgumentCall<bool>>();
        call->ctor(target, method, srt::Checked(m_ArgumentValues)->m_BoolValue);
        return call;
    }
    }
    return nullptr;
}

ListenerCallBase* PersistentListener::MakeObjectArgumentCall(srt::Object* target, srt::IntPtr method,
                                                             ListenerArguments* arguments)
{
    const srt::Class* type = EngineObjectClass();
    if (!IsNullOrEmpty(srt::Checked(arguments)->m_ObjectValueTypeName))
        if (const srt::Class* named = kvapi::ResolveStoredTypeName(arguments->m_ObjectValueTypeName))
            type = named;
    Ref<KavelEngine::Object> value = arguments->m_ObjectValue;
    srt::Object* argument = value != nullptr && srt::ClassIsSubclassOf(value->klass, type) ? value.object() : nullptr;
    auto* call = kvapi::NewObject<FixedArgumentCall<srt::Object*>>();
    call->ctor(target, method, argument, type);
    return call;
}

void PersistentListenerGroup::ctor()
{
    m_Entries = kvapi::NewObject<srt::List<PersistentListener*>>();
    m_Entries->ctor();
}

void PersistentListenerGroup::RegisterCalls(ListenerCallList* calls, ListenerEventBase* event)
{
    srt::List<PersistentListener*>* entries = srt::Checked(m_Entries);
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        PersistentListener* entry = srt::Checked(entries->get_Item(i));
        if (!entry->IsUsable())
            continue;
        if (ListenerCallBase* call = entry->ToCall(event))
            calls->AddStoredCall(call);
    }
}

// ---- The event base --------------------------------------------------------------

void ListenerEventBase::ctor()
{
    m_StoredCallsDirty = true;
    m_CallList = kvapi::NewObject<ListenerCallList>();
    m_CallList->ctor();
    m_StoredListeners = kvapi::NewObject<PersistentListenerGroup>();
    m_StoredListeners->ctor();
    m_EventTypeName = srt::StringNew(AssemblyQualifiedName(klass).c_str());
}

void ListenerEventBase::OnAfterDeserialize()
{
    MarkStoredCallsDirty();
    m_EventTypeName = srt::StringNew(AssemblyQualifiedName(klass).c_str());
}

srt::String* ListenerEventBase::ToString_impl()
{
    const std::string name = srt::ClassGetFullName(klass);
    return srt::StringNew((name + " " + name).c_str());
}

srt::IntPtr ListenerEventBase::LookupMethod(PersistentListener* listener)
{
    const srt::Class* type = EngineObjectClass();
    srt::String* typeName = srt::Checked(srt::Checked(listener)->m_ArgumentValues)->m_ObjectValueTypeName;
    if (!IsNullOrEmpty(typeName))
        if (const srt::Class* named = kvapi::ResolveStoredTypeName(typeName))
            type = named;
    return LookupMethod(listener->m_MethodToCall, listener->m_Target.object(), listener->m_ArgumentMode, type);
}

srt::IntPtr ListenerEventBase::LookupMethod(srt::String* name, srt::Object* target, ListenerArgumentMode mode,
                                            const srt::Class* argumentType)
{
    switch (mode)
    {
    case ListenerArgumentMode::FromEvent:
        return FindMethodImpl(name, target);
    case ListenerArgumentMode::NoArgument:
        return FindValidMethod(target, name, {});
    case ListenerArgumentMode::ObjectArgument:
        return FindValidMethod(target, name, {argumentType != nullptr ? argumentType : EngineObjectClass()});
    case ListenerArgumentMode::IntArgument:
        return FindValidMethod(target, name, {srt::ClassOf<int32_t>()});
    case ListenerArgumentMode::FloatArgument:
        return FindValidMethod(target, name, {srt::ClassOf<float>()});
    case ListenerArgumentMode::StringArgument:
        return FindValidMethod(target, name, {srt::ClassOf<srt::String>()});
    case ListenerArgumentMode::BoolArgument:
        return FindValidMethod(target, name, {srt::ClassOf<bool>()});
    }
    return srt::IntPtr{0};
}

void ListenerEventBase::MarkStoredCallsDirty()
{
    srt::Checked(m_CallList)->ClearStoredCalls();
    m_StoredCallsDirty = true;
}

void ListenerEventBase::RebuildStoredCalls()
{
    srt::Checked(m_StoredListeners)->RegisterCalls(m_CallList, this);
    m_StoredCallsDirty = false;
}

srt::IntPtr ListenerEventBase::FindValidMethod(srt::Object* target, srt::String* name,
                                               std::initializer_list<const srt::Class*> argumentTypes)
{
    const srt::Class* root = srt::ClassOf<srt::Object>();
    const std::string text = srt::StringToUTF8(name);
    for (const srt::Class* t = srt::Checked(target)->klass; t != nullptr && t != root; t = t->parent)
    {
        const srt::Method* method = MethodTaking(t, text, argumentTypes);
        if (method == nullptr)
            continue;
        bool samePrimitives = true;
        size_t i = 0;
        for (const srt::Class* type : argumentTypes)
            if (IsPrimitive(method->params[i++]->klass) != IsPrimitive(type))
            {
                samePrimitives = false;
                break;
            }
        if (samePrimitives)
            return MethodHandle(method);
    }
    return srt::IntPtr{0};
}

// ---- Registration ------------------------------------------------------------------

void ISerializationCallbackReceiver::RegisterClass(srt::ClassBuilder<ISerializationCallbackReceiver>& c)
{
    c.abstract_method<void()>("OnBeforeSerialize");
    c.abstract_method<void()>("OnAfterDeserialize");
}

void DelegateReflection::RegisterClass(srt::ClassBuilder<DelegateReflection>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
}

void ListenerArguments::RegisterClass(srt::ClassBuilder<ListenerArguments>& c)
{
    using kvapi::AttributeFactory;
    using Serialization::FormerlySerializedAsAttribute;
    c.flags(srt::TypeSerializable).implements<ISerializationCallbackReceiver>();
    c.field<&ListenerArguments::m_ObjectValue>("m_ObjectValue", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("objectArgument"));
    c.field<&ListenerArguments::m_ObjectValueTypeName>("m_ObjectValueTypeName", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(
            AttributeFactory<FormerlySerializedAsAttribute>("objectArgumentAssemblyTypeName"));
    c.field<&ListenerArguments::m_IntValue>("m_IntValue", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("intArgument"));
    c.field<&ListenerArguments::m_FloatValue>("m_FloatValue", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("floatArgument"));
    c.field<&ListenerArguments::m_StringValue>("m_StringValue", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("stringArgument"));
    c.field<&ListenerArguments::m_BoolValue>("m_BoolValue", srt::Private).attribute<SerializeField>();
    c.constructor<&ListenerArguments::ctor>();
    c.virtual_method<&ListenerArguments::OnBeforeSerialize>("OnBeforeSerialize");
    c.virtual_method<&ListenerArguments::OnAfterDeserialize>("OnAfterDeserialize");
}

void ListenerCallBase::RegisterClass(srt::ClassBuilder<ListenerCallBase>& c)
{
    c.flags(srt::TypeAbstract);
    c.abstract_method<void(srt::Array<srt::Object*>*)>("Invoke");
    c.abstract_method<bool(srt::Object*, srt::IntPtr)>("Matches");
}

void ListenerCallList::RegisterClass(srt::ClassBuilder<ListenerCallList>& c)
{
    c.field<&ListenerCallList::m_StoredCalls>("m_StoredCalls", srt::Private);
    c.field<&ListenerCallList::m_AddedCalls>("m_AddedCalls", srt::Private);
    c.field<&ListenerCallList::m_ExecutionList>("m_ExecutionList", srt::Private);
    c.field<&ListenerCallList::m_Rebuild>("m_Rebuild", srt::Private);
    c.constructor<&ListenerCallList::ctor>();
}

void PersistentListener::RegisterClass(srt::ClassBuilder<PersistentListener>& c)
{
    using kvapi::AttributeFactory;
    using Serialization::FormerlySerializedAsAttribute;
    c.flags(srt::TypeSerializable);
    c.field<&PersistentListener::m_Target>("m_Target", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("instance"));
    c.field<&PersistentListener::m_MethodToCall>("m_MethodToCall", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("methodName"));
    c.field<&PersistentListener::m_ArgumentMode>("m_ArgumentMode", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("mode"));
    c.field<&PersistentListener::m_ArgumentValues>("m_ArgumentValues", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("arguments"));
    c.field<&PersistentListener::m_State>("m_State", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("m_Enabled"))
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("enabled"));
    c.constructor<&PersistentListener::ctor>();
}

void PersistentListenerGroup::RegisterClass(srt::ClassBuilder<PersistentListenerGroup>& c)
{
    using kvapi::AttributeFactory;
    using Serialization::FormerlySerializedAsAttribute;
    c.flags(srt::TypeSerializable);
    c.field<&PersistentListenerGroup::m_Entries>("m_Entries", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(AttributeFactory<FormerlySerializedAsAttribute>("m_Listeners"));
    c.constructor<&PersistentListenerGroup::ctor>();
}

void ListenerEventBase::RegisterClass(srt::ClassBuilder<ListenerEventBase>& c)
{
    using kvapi::AttributeFactory;
    using Serialization::FormerlySerializedAsAttribute;
    c.flags(srt::TypeAbstract | srt::TypeSerializable).implements<ISerializationCallbackReceiver>();
    c.field<&ListenerEventBase::m_CallList>("m_CallList", srt::Private | srt::NotSerialized);
    c.field<&ListenerEventBase::m_StoredListeners>("m_StoredListeners", srt::Private)
        .attribute<SerializeField>()
        .attribute<FormerlySerializedAsAttribute>(
            AttributeFactory<FormerlySerializedAsAttribute>("m_PersistentListeners"));
    c.field<&ListenerEventBase::m_EventTypeName>("m_EventTypeName", srt::Private).attribute<SerializeField>();
    c.field<&ListenerEventBase::m_StoredCallsDirty>("m_StoredCallsDirty", srt::Private | srt::NotSerialized);
    c.virtual_method<&ListenerEventBase::ToString_impl>("ToString");
    c.virtual_method<&ListenerEventBase::OnBeforeSerialize>("OnBeforeSerialize");
    c.virtual_method<&ListenerEventBase::OnAfterDeserialize>("OnAfterDeserialize");
    c.abstract_method<srt::IntPtr(srt::String*, srt::Object*)>("FindMethodImpl", srt::Family);
    c.abstract_method<ListenerCallBase*(srt::Object*, srt::IntPtr)>("MakeCall", srt::Family);
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterEventTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    using Ref_ = srt::Object*;
    for (int arity = 1; arity <= 4; ++arity)
    {
        image.add_generic_definition("KavelEngine", kEventActionNames[arity], arity);
        image.add_generic_definition("KavelEngine", kListenerEventNames[arity], arity);
        image.add_generic_definition("KavelEngine", kListenerCallNames[arity], arity);
    }
    image.add_generic_definition("KavelEngine", "FixedArgumentCall`1", 1);

    image.add<ISerializationCallbackReceiver>("KavelEngine", "ISerializationCallbackReceiver");
    image.add_enum<ListenerArgumentMode>("KavelEngine", "ListenerArgumentMode",
                                         [](srt::EnumBuilder<ListenerArgumentMode>& e)
                                         {
                                             e.value("FromEvent", ListenerArgumentMode::FromEvent);
                                             e.value("NoArgument", ListenerArgumentMode::NoArgument);
                                             e.value("ObjectArgument", ListenerArgumentMode::ObjectArgument);
                                             e.value("IntArgument", ListenerArgumentMode::IntArgument);
                                             e.value("FloatArgument", ListenerArgumentMode::FloatArgument);
                                             e.value("StringArgument", ListenerArgumentMode::StringArgument);
                                             e.value("BoolArgument", ListenerArgumentMode::BoolArgument);
                                         });
    image.add_enum<ListenerCallState>("KavelEngine", "ListenerCallState",
                                      [](srt::EnumBuilder<ListenerCallState>& e)
                                      {
                                          e.value("Off", ListenerCallState::Off);
                                          e.value("On", ListenerCallState::On);
                                          e.value("OnDefault", ListenerCallState::OnDefault);
                                      });
    image.add<DelegateReflection>("KavelEngine", "DelegateReflection");
    image.add<ListenerArguments>("KavelEngine", "ListenerArguments");
    image.add<ListenerCallBase>("KavelEngine", "ListenerCallBase");
    image.add<ListenerCallList>("KavelEngine", "ListenerCallList");
    image.add<PersistentListener>("KavelEngine", "PersistentListener");
    image.add<PersistentListenerGroup>("KavelEngine", "PersistentListenerGroup");
    image.add<ListenerEventBase>("KavelEngine", "ListenerEventBase");
    image.add_generic<srt::List<ListenerCallBase*>>();
    image.add_generic<srt::List<PersistentListener*>>();

    // The forms in use: every reference type shares the Object* form.
    image.add<EventAction<>>("KavelEngine", "EventAction");
    image.add<ListenerCall<>>("KavelEngine", "ListenerCall");
    image.add<ListenerEvent<>>("KavelEngine", "ListenerEvent");
    image.add_generic<EventAction<bool>>();
    image.add_generic<EventAction<int32_t>>();
    image.add_generic<EventAction<Ref_>>();
    image.add_generic<EventAction<float>>();
    image.add_generic<EventAction<Color>>();
    image.add_generic<EventAction<Vector2>>();
    image.add_generic<EventAction<Ref_, Ref_>>();
    image.add_generic<EventAction<Ref_, Ref_, Ref_>>();
    image.add_generic<EventAction<Ref_, Ref_, Ref_, Ref_>>();
    image.add_generic<ListenerCall<bool>>();
    image.add_generic<ListenerCall<int32_t>>();
    image.add_generic<ListenerCall<Ref_>>();
    image.add_generic<ListenerCall<float>>();
    image.add_generic<ListenerCall<Color>>();
    image.add_generic<ListenerCall<Vector2>>();
    image.add_generic<ListenerCall<Ref_, Ref_>>();
    image.add_generic<ListenerCall<Ref_, Ref_, Ref_>>();
    image.add_generic<ListenerCall<Ref_, Ref_, Ref_, Ref_>>();
    image.add_generic<FixedArgumentCall<bool>>();
    image.add_generic<FixedArgumentCall<int32_t>>();
    image.add_generic<FixedArgumentCall<Ref_>>();
    image.add_generic<FixedArgumentCall<float>>();
    image.add_generic<ListenerEvent<bool>>();
    image.add_generic<ListenerEvent<int32_t>>();
    image.add_generic<ListenerEvent<Ref_>>();
    image.add_generic<ListenerEvent<float>>();
    image.add_generic<ListenerEvent<Color>>();
    image.add_generic<ListenerEvent<Vector2>>();
    image.add_generic<ListenerEvent<Ref_, Ref_>>();
    image.add_generic<ListenerEvent<Ref_, Ref_, Ref_>>();
    image.add_generic<ListenerEvent<Ref_, Ref_, Ref_, Ref_>>();
}
} // namespace kvapi
