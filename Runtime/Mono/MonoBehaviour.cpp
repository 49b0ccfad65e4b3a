/*
 * Ties an engine component to its managed script instance and turns engine events into script
 * calls. A script class supplies a retained cache with a table of methods indexed by slot; the
 * life cycle, the update lists, messages, GUI, image filters and audio look their method up there
 * and skip the call when the slot is empty. Start is delayed until the first update, render or GUI
 * call, or the delayed call queued at registration, whichever comes first. Script code can destroy
 * the behaviour during a call, so callers keep the wrapper beforehand and test it before touching
 * members again. Optional engine modules are reached through a table of nullable hooks.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

#include <cstring>

namespace
{
// Compared as an exact class ID, so AddImageEffects and RemoveImageEffects look for a component of
// precisely this class on the behaviour's own game object.
constexpr int32_t kCameraClassID = 20;
// A bit of the awake mode, tested with a mask: mode 0x14 contains it, mode 4 does not.
constexpr int32_t kAwakeFromAnimation = 0x10;
// Runs in the first delayed-call pass of the frame, whatever its kind.
constexpr int32_t kDelayedStartMode = 7;
constexpr float kDelayedStartDelay = -10.0f;

// Entries may be null when a module is absent, so the callers test the entry they need before
// using it.
MonoBehaviourModuleHooks g_BehaviourModules;

// Element-type codes of parameters.
enum : int32_t
{
    // The codes from here to kBehaviourTypeDouble are tested as one range, 2 to 13. Codes inside
    // it without a name here are passed on when argument and parameter types match, but
    // ConvertNumberArgument does not convert them.
    kBehaviourTypeFirstPrimitive = 2,
    kBehaviourTypeInt32 = 8,
    kBehaviourTypeSingle = 12,
    kBehaviourTypeDouble = 13,
    kBehaviourTypeString = 14,
    kBehaviourTypeValueType = 17,
    kBehaviourTypeClass = 18,
    kBehaviourTypeObject = 28,
};

// A number argument converted to the parameter's type in place; false when
// the pair is not one of the numeric conversions.
bool ConvertNumberArgument(int32_t from, const void* value, int32_t to, ScriptingArguments::Value& out)
{
    // A double represents every int32 and every float exactly, so one intermediate serves all
    // conversions without losing anything before the final cast.
    double number;
    if (from == kBehaviourTypeSingle)
        number = *static_cast<const float*>(value);
    else if (from == kBehaviourTypeDouble)
        number = *static_cast<const double*>(value);
    else if (from == kBehaviourTypeInt32)
        number = *static_cast<const int32_t*>(value);
    else
        return false;
    if (to == kBehaviourTypeDouble && (from == kBehaviourTypeSingle || from == kBehaviourTypeInt32))
    {
        // The double is kept as its raw 8 bytes, because the caller hands it on through AddInt64
        // as a 64-bit pattern and not as a converted integer.
        std::memcpy(&out.bits, &number, sizeof(number));
        return true;
    }
    if (to == kBehaviourTypeSingle && (from == kBehaviourTypeDouble || from == kBehaviourTypeInt32))
    {
        // Large integers round here: the int32 16777217 arrives as the float 16777216, since a
        // float holds 24 significant bits.
        out.single = static_cast<float>(number);
        return true;
    }
    if (to == kBehaviourTypeInt32 && (from == kBehaviourTypeDouble || from == kBehaviourTypeSingle))
    {
        // Truncation toward zero; values out of range (and NaN) give 0 rather than undefined behaviour.
        out.int32 = number == number && number > -2147483649.0 && number < 2147483648.0 ? static_cast<int32_t>(number)
                                                                                          : 0;
        return true;
    }
    // Equal types end here too, for example Int32 to Int32; the caller handles those before it
    // asks for a conversion.
    return false;
}

// Serves as the persistent manager's rebuildScriptInstance hook. Objects of another class are
// ignored. A script object of the wrong type counts as null, yet scriptID is still stored, so the
// behaviour keeps its reference although no class could be taken from it.
void RegisterBehaviourWithPersistentLoad(Object* behaviour, InstanceID scriptID, Object* script)
{
    if (behaviour == nullptr || behaviour->GetClassIDFromFlags() != MonoBehaviour::kClassID)
        return;
    MonoScript* monoScript =
        script != nullptr && script->IsDerivedFrom(MonoScript::kClassID) ? static_cast<MonoScript*>(script) : nullptr;
    static_cast<MonoBehaviour*>(behaviour)->SetScriptFromLoad(scriptID, monoScript);
}

// Falls back to order 0 for objects that are not behaviours and for behaviours whose script does
// not resolve, the same default that AddToUpdateLists uses.
int32_t BehaviourExecutionOrder(Object* behaviour)
{
    if (behaviour == nullptr || behaviour->GetClassIDFromFlags() != MonoBehaviour::kClassID)
        return 0;
    MonoScript* script = static_cast<MonoBehaviour*>(behaviour)->GetScript().Dereference();
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

ScriptingClassPtr HookBehaviourScriptClass(const Component& behaviour)
{
    return static_cast<const MonoBehaviour&>(behaviour).GetScriptClass();
}
bool HookBehaviourBeingDestroyed(const Component& behaviour)
{
    return static_cast<const MonoBehaviour&>(behaviour).IsDestroying();
}
bool HookIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return ScriptingClassIsSubclassOf(klass, parent);
}
// Returns false and leaves the outputs untouched when no asset exists for the class. Otherwise
// status is 0 for a usable script type and the script type code itself for an unusable one, so a
// nonzero status tells the reason.
bool HookGetScriptAsset(ScriptingClassPtr klass, int32_t& status, bool& isEditorScript, std::string& name)
{
    MonoScript* script = FindScriptByClass(klass);
    if (script == nullptr)
        return false;
    status = IsValidScriptType(script->GetScriptType()) ? 0 : script->GetScriptType();
    isEditorScript = script->IsEditorScript();
    name = script->GetScriptClassName();
    return true;
}
// Null covers two cases: no asset has that name, or the asset exists but has no class.
ScriptingClassPtr HookFindScriptClassWithAsset(const char* name)
{
    MonoScript* script = FindScriptByClassName(name);
    return script != nullptr ? script->GetClass() : nullptr;
}
void HookRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result)
{
    // The array holds System.Type objects, which are converted one by one to engine class
    // pointers. The null test in the loop condition makes a null array add nothing, and entries
    // already in the result stay.
    ScriptingArrayPtr types = GetRequiredComponentsForClass(klass);
    for (uintptr_t i = 0; types != nullptr && i < ScriptingArrayLength(types); ++i)
        result.push_back(ScriptingClassFromSystemType(ScriptingArrayGetElement(types, i)));
}
// Passing no instance makes SetScriptClass construct a new managed object for the behaviour.
void HookSetBehaviourScript(Component& behaviour, ScriptingClassPtr klass)
{
    static_cast<MonoBehaviour&>(behaviour).SetScriptClass(klass, nullptr);
}
// The domain travels through the preload hooks as an untyped pointer, and HookAttachLoadingThread
// casts it back. Both must therefore agree on ScriptingDomainPtr.
void* HookScriptingDomain()
{
    return ScriptingGetCurrentDomain();
}
void HookAttachLoadingThread(void* domain)
{
    AttachCurrentThreadToScripting(static_cast<ScriptingDomainPtr>(domain));
}
void HookDetachLoadingThread()
{
    DetachCurrentThreadFromScripting();
}
} // namespace

// The table is copied, so the argument need not outlive the call. Null restores the default table.
void SetMonoBehaviourModuleHooks(const MonoBehaviourModuleHooks* hooks)
{
    g_BehaviourModules = hooks != nullptr ? *hooks : MonoBehaviourModuleHooks();
}

KAVEL_IMPLEMENT_CLASS(MonoBehaviour)

MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_DidAwake(false), m_DidStart(false), m_UseGUILayout(true), m_IsDestroying(false),
      m_UpdateNode(this), m_ScriptCache(nullptr), m_Methods(nullptr), m_MethodCount(0), m_FixedUpdateNode(this),
      m_LateUpdateNode(this), m_GUITargetDisplays(1), m_GUINode(this), m_RenderObjectNode(this),
      m_GUILayoutCache(nullptr), m_AudioFilter(nullptr)
{
}

// CleanupBeforeDestroy normally has released the cache and set it to null by now; the test below
// covers a behaviour that is deleted without that step and prevents a second release after it.
MonoBehaviour::~MonoBehaviour()
{
    // The cache is created on first use by GetGUILayoutCache, so it may be null here, which delete
    // accepts.
    delete m_GUILayoutCache;
    // Coroutines left to a destroyed behaviour must not point back at it.
    StopAllCoroutines(*this);
    // The nodes are members of this object. One left in a list would make that list walk into
    // freed memory.
    UnlinkFromAllLists();
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
}

void MonoBehaviour::InitializeClass()
{
    // One pair of functions serves all messages: the handler finds the script method from the
    // message ID, and the second function answers beforehand whether there is such a method.
    GameObject::RegisterAllMessagesHandler(kClassID, &HandleNotifyMessage, &CanHandleNotifyMessage);
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    RegisterMonoBehaviourPropertyBinding();
}

// Undoes the property binding that InitializeClass registered.
void MonoBehaviour::CleanupClass()
{
    CleanupMonoBehaviourPropertyBinding();
}

// ---- Small tests ---------------------------------------------------------

// A script may destroy its own behaviour in any call, and the engine frees it
// at once: after a call only the wrapper, taken before it, may be asked
// whether the behaviour still exists (its destruction clears the wrapper's
// engine pointer).
bool MonoBehaviour::IsAlive(ScriptingObjectPtr instance)
{
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

bool MonoBehaviour::IsActive() const
{
    // A behaviour without a game object counts as inactive, which keeps scriptable objects out of
    // the branches that require an active object.
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

bool MonoBehaviour::IsTemplateStateMachine() const
{
    // True for a persistent instance of a state machine class that is not shared between
    // animators. Such an instance is skipped by registration, updates, rendering, GUI and
    // messages. A non-persistent instance, or one of a shared class, takes part normally.
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour &&
           !m_ScriptCache->sharedBetweenAnimators && IsPersistent();
}

ScriptingMethodPtr MonoBehaviour::Method(int32_t slot) const
{
    // The cast to an unsigned type lets one comparison reject both ends: slot -1 becomes the
    // largest size_t and fails like a slot past the table. Without a cache the count is 0, so each
    // lookup gives null.
    return static_cast<size_t>(slot) < m_MethodCount ? m_Methods[slot] : nullptr;
}

// ---- Calls ----------------------------------------------------------------

bool MonoBehaviour::InvokeScriptMethod(ScriptingMethodPtr method)
{
    // After Invoke the function reads just the local invocation, because the script may have freed
    // this behaviour. The result tells whether an exception was thrown, not whether the behaviour
    // survived; callers ask IsAlive for that.
    ScriptingInvocationNoArgs invocation(GetManagedWrapper(), method);
    invocation.objectInstanceID = GetInstanceID();
    invocation.Invoke();
    return invocation.exception == nullptr;
}

ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const
{
    // Searches the class hierarchy by name and so also finds methods that have no slot in the
    // table. Without a managed instance there is nothing to call, hence null.
    if (GetManagedWrapper() == nullptr)
        return nullptr;
    return FindScriptingMethodInHierarchy(GetScriptClass(), name, kScriptingMethodInstanceOnly);
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    // The result reports that a parameterless method of that name exists. It stays true when the
    // method throws, since the outcome of InvokeScriptMethod is dropped.
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(GetScriptClass(), name, kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    InvokeScriptMethod(method);
    return true;
}

// Calls a method with zero or one argument and gives the exception to the caller, with logging
// turned off. An argument offered to a method without parameters is silently dropped. A null
// result can mean a void method, a null return, a mismatch or an exception, so the caller must
// look at the exception output.
ScriptingObjectPtr MonoBehaviour::CallMethodWithOptionalArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                                 ScriptingExceptionPtr* exception)
{
    // Cleared before the early return below, so a caller never mistakes an uninitialized value for
    // an exception after a parameter mismatch.
    if (exception != nullptr)
        *exception = nullptr;
    const int32_t count = ScriptingMethodGetParamCount(method);
    const char* methodName = ScriptingMethodGetName(method);
    // With an argument and a method of two parameters this reports 1 against 2. With no argument
    // and a method of one parameter it reports none against 1. A method of zero parameters passes
    // either way.
    if (count != 0 && (argument == nullptr || count != 1))
    {
        const std::string reason =
            argument == nullptr
                ? FormatString("Calling function %s with no parameters but the function requires %d.", methodName, count)
                : FormatString("Calling function %s with 1 parameter but the function requires %d.", methodName, count);
        const std::string message =
            FormatString("Failed to call function %s of class %s\n", methodName, GetScriptClassName().c_str()) + reason;
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return nullptr;
    }

    ScriptingInvocation invocation(GetManagedWrapper(), method);
    invocation.objectInstanceID = GetInstanceID();
    invocation.logException = false;
    // The cases run from exact match to conversion to reference checks, and their order matters:
    // equal primitive types must be taken before ConvertNumberArgument, which rejects them. For
    // example, an Int32 7 (code 8) for a Single parameter (code 12) fails the first test, converts
    // to 7.0f and is passed as a float.
    if (count == 1)
    {
        ScriptingTypePtr paramType = ScriptingMethodGetParamType(method, 0);
        const int32_t to = ScriptingTypeGetTypeCode(paramType);
        ScriptingClassPtr paramClass = ScriptingClassFromType(paramType);
        ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
        const int32_t from = ScriptingClassGetTypeCode(argumentClass);
        ScriptingArguments::Value converted{};
        bool passed = true;
        if (to >= kBehaviourTypeFirstPrimitive && to <= kBehaviourTypeDouble && to == from)
            invocation.AddStruct(ScriptingObjectUnbox(argument));
        else if (to >= kBehaviourTypeFirstPrimitive && to <= kBehaviourTypeDouble &&
                 ConvertNumberArgument(from, ScriptingObjectUnbox(argument), to, converted))
        {
            // The parameter's type selects which member of the value was written. The last branch
            // is Double, whose bits were filled by memcpy and must go through unchanged.
            if (to == kBehaviourTypeInt32)
                invocation.AddInt(converted.int32);
            else if (to == kBehaviourTypeSingle)
                invocation.AddFloat(converted.single);
            else
                invocation.AddInt64(static_cast<int64_t>(converted.bits));
        }
        else if (to == kBehaviourTypeString && from == kBehaviourTypeString)
            invocation.AddObject(argument);
        else if (to == kBehaviourTypeObject)
            invocation.AddObject(argument);
        else if (to == kBehaviourTypeValueType && argumentClass == paramClass)
            invocation.AddStruct(ScriptingObjectUnbox(argument));
        else if (to == kBehaviourTypeClass && ScriptingClassIsSubclassOf(argumentClass, paramClass))
            invocation.AddObject(argument);
        else
            passed = false;
        // Reached, for instance, by a String argument (code 14) for an Int32 parameter (code 8):
        // the codes differ and ConvertNumberArgument knows no conversion from strings.
        if (!passed)
        {
            // Reflection on the script side converts what the engine does not.
            ScriptingInvocation member(GetScriptingClassTable().method_SetupCoroutine_InvokeMember);
            // This invocation has no target of its own; the behaviour's wrapper goes in as the
            // first argument, followed by the method name and the value. The name means the method
            // is looked up again on the script side.
            member.objectInstanceID = GetInstanceID();
            member.logException = false;
            member.AddObject(GetManagedWrapper());
            member.AddString(methodName);
            member.AddObject(argument);
            return member.Invoke(exception, false);
        }
    }
    return invocation.Invoke(exception, false);
}

Coroutine* MonoBehaviour::CallMethodStartingCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    // The wrapper and the ID are taken before the call because the script may destroy this
    // behaviour; afterwards the exception is logged and survival is tested with these locals
    // alone.
    ScriptingObjectPtr instance = GetManagedWrapper();
    const InstanceID id = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = CallMethodWithOptionalArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, id, nullptr);
        return nullptr;
    }
    // The liveness test must come before the hook, which receives a reference to this behaviour.
    // Whether the result really is a coroutine is left to the hook; null here just means none was
    // started.
    if (result == nullptr || g_BehaviourModules.tryStartCoroutine == nullptr || !IsAlive(instance))
        return nullptr;
    return g_BehaviourModules.tryStartCoroutine(*this, result, method);
}

// Runs the start methods once and returns whether the behaviour still exists. A caller that gets
// false must return without touching a member.
bool MonoBehaviour::CallStartIfNeeded()
{
    ScriptingObjectPtr instance = GetManagedWrapper();
    if (m_DidStart)
        return IsAlive(instance);
    // Set before the scripts run, so that an update, render or GUI call made while Start is still
    // executing does not run it a second time.
    m_DidStart = true;
    // From now on the update calls may go the prepared way.
    RefreshPreparedCalls();
    if (ScriptingMethodPtr main = Method(kScriptMethodCoroutineMain))
    {
        // The started coroutine, if there is one, is not needed here. What matters is whether the
        // call destroyed the behaviour, since looking up the next slot reads its members.
        CallMethodStartingCoroutine(main, nullptr);
        if (!IsAlive(instance))
            return false;
    }
    if (ScriptingMethodPtr start = Method(kScriptMethodCoroutineStart))
        CallMethodStartingCoroutine(start, nullptr);
    return IsAlive(instance);
}

void MonoBehaviour::CallUpdateMethod(int32_t slot)
{
    // The general route of an update call, used whenever the prepared one does not apply. It
    // repeats the tests for the instance and the template case, and runs Start first when that is
    // still due.
    if (GetManagedWrapper() == nullptr || IsTemplateStateMachine())
        return;
    if (!m_DidStart && !CallStartIfNeeded())
        return;
    // Method and activity are looked up after Start, because Start may have changed the script or
    // deactivated the game object.
    ScriptingMethodPtr method = Method(slot);
    if (method != nullptr && IsActive())
        InvokeScriptMethod(method);
}

// The prepared calls depend on the wrapper, the method table and m_DidStart. Whatever changes one
// of these must call this again, as SetManagedWrapper, ReleaseScriptCache, CreateScriptInstance
// and CallStartIfNeeded do; otherwise a list could call a method of an old class on an old
// instance.
void MonoBehaviour::RefreshPreparedCalls()
{
    ScriptingObjectPtr instance = GetManagedWrapper();
    // Whether a behaviour of a state machine class is a template depends on
    // its persistence, which may change: such classes keep the full checks.
    const bool mayBeTemplate =
        m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour && !m_ScriptCache->sharedBetweenAnimators;
    // Before Start has run an update call runs it first, the general way.
    const bool prepare = instance != nullptr && !mayBeTemplate && m_DidStart;
    // When preparation is not allowed the call is reset to an empty one, so RunUpdateSlot falls
    // back to CallUpdateMethod.
    m_UpdateCall =
        prepare ? ScriptingMethodPrepareCall(Method(kScriptMethodUpdate), instance) : ScriptingPreparedCall{};
    m_FixedUpdateCall =
        prepare ? ScriptingMethodPrepareCall(Method(kScriptMethodFixedUpdate), instance) : ScriptingPreparedCall{};
    m_LateUpdateCall =
        prepare ? ScriptingMethodPrepareCall(Method(kScriptMethodLateUpdate), instance) : ScriptingPreparedCall{};
    // The nodes hold their own copy of the call for the lists, so it has to be renewed together
    // with the members.
    m_UpdateNode.SetDirectUpdate(DirectUpdate(m_UpdateCall));
    m_FixedUpdateNode.SetDirectUpdate(DirectUpdate(m_FixedUpdateCall));
    m_LateUpdateNode.SetDirectUpdate(DirectUpdate(m_LateUpdateCall));
}

// The prepared call as the update lists make it themselves, while the game
// object is known to be active (the one test RunUpdateSlot makes for it):
// the runtime's call straight from the list, its exception logged against
// this behaviour.
BehaviourDirectUpdate MonoBehaviour::DirectUpdate(const ScriptingPreparedCall& call) const
{
    BehaviourDirectUpdate direct;
    // An unset call yields the default value with no function, which also removes a direct call
    // that a node held before.
    if (call.receiverCall == nullptr)
        return direct;
    direct.function = call.receiverCall;
    direct.context = call.method;
    direct.object = reinterpret_cast<void*>(GetManagedWrapper());
    direct.failed = &LogDirectUpdateException;
    // The failure callback receives the instance ID instead of a pointer, because the throwing
    // script may have destroyed the behaviour before the exception is logged.
    direct.failureContext = GetInstanceID();
    return direct;
}

void MonoBehaviour::LogDirectUpdateException(void* exception, intptr_t instanceID)
{
    // Reverses the packing done in DirectUpdate: the context is an instance ID widened to
    // intptr_t, not an address.
    LogScriptingException(static_cast<ScriptingExceptionPtr>(exception), static_cast<InstanceID>(instanceID), nullptr);
}

void MonoBehaviour::SetManagedWrapper(ScriptingObjectPtr wrapper)
{
    // The base stores the wrapper first, since RefreshPreparedCalls reads it back. Setting null
    // therefore clears the prepared calls as well.
    Behaviour::SetManagedWrapper(wrapper);
    RefreshPreparedCalls();
}

// A set call stands for the tests of CallUpdateMethod that can't change from
// frame to frame (an instance, no template, the method exists, Start has
// run); what is left is whether the game object is active. Every other case
// (no prepared call, an inactive game object or one whose state is not
// computed yet) takes CallUpdateMethod, which tests it all again.
inline void MonoBehaviour::RunUpdateSlot(const ScriptingPreparedCall& call, int32_t slot)
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (call.IsSet() && gameObject != nullptr && gameObject->IsKnownActiveInHierarchy()) [[likely]]
    {
        // The wrapper and the ID are read before the call, and no member is read after it, as the
        // script may have freed the behaviour.
        ScriptingInvocationNoArgs::InvokePreparedLogged(call, GetManagedWrapper(), GetInstanceID());
        return;
    }
    CallUpdateMethod(slot);
}

void MonoBehaviour::Update()
{
    RunUpdateSlot(m_UpdateCall, kScriptMethodUpdate);
}
void MonoBehaviour::FixedUpdate()
{
    RunUpdateSlot(m_FixedUpdateCall, kScriptMethodFixedUpdate);
}
void MonoBehaviour::LateUpdate()
{
    RunUpdateSlot(m_LateUpdateCall, kScriptMethodLateUpdate);
}

void MonoBehaviour::CallOnRenderObject()
{
    // Follows the same order as CallUpdateMethod: instance and template, then Start, then the
    // method and the activity as Start left them.
    if (GetManagedWrapper() == nullptr || IsTemplateStateMachine())
        return;
    if (!CallStartIfNeeded())
        return;
    ScriptingMethodPtr method = Method(kScriptMethodRenderObject);
    if (method != nullptr && IsActive())
        InvokeScriptMethod(method);
}

// The callback that AddImageEffects installs, with the behaviour itself as the first object. It
// makes sure that Start has run before the first image is filtered.
void MonoBehaviour::RenderImageFilter(Object* object, Object* source, Object* destination)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetManagedWrapper() == nullptr || behaviour->IsTemplateStateMachine())
        return;
    if (!behaviour->CallStartIfNeeded())
        return;
    ScriptingMethodPtr method = behaviour->Method(kScriptMethodRenderImageFilter);
    if (method == nullptr)
        return;
    // The wrapper is fetched again after Start, so the call goes to the instance the behaviour has
    // now.
    ScriptingInvocation invocation(behaviour->GetManagedWrapper(), method);
    invocation.objectInstanceID = behaviour->GetInstanceID();
    // Source and destination are engine objects, and the script needs their managed counterparts,
    // which are created here when they do not exist yet.
    invocation.AddObject(GetOrCreateScriptingWrapper(source));
    invocation.AddObject(GetOrCreateScriptingWrapper(destination));
    invocation.Invoke();
}

void MonoBehaviour::InvokeOnGUI(void* a, void* b, void* c)
{
    // The slot is tested before Start is considered, so a behaviour without this method is not
    // started by a GUI event.
    ScriptingMethodPtr method = Method(kScriptMethodOnGUI);
    if (GetManagedWrapper() == nullptr || method == nullptr || IsTemplateStateMachine())
        return;
    if (!CallStartIfNeeded())
        return;
    // The layout cache is created on the first such call. The hook makes the actual script call
    // and gets the instance ID along with the method.
    if (g_BehaviourModules.invokeOnGUI != nullptr)
        g_BehaviourModules.invokeOnGUI(a, b, c, GetGUILayoutCache(), method, GetInstanceID());
}

// ---- Life cycle -----------------------------------------------------------

bool MonoBehaviour::CallAwake()
{
    // False means that the behaviour was destroyed, not that Awake failed. After an exception in
    // Awake the behaviour is disabled and the result can still be true, which is why
    // RegisterWithManager tests GetEnabled as well.
    ScriptingObjectPtr instance = GetManagedWrapper();
    // Set before the scripts run, so that activation caused by Awake itself does not call it
    // again.
    m_DidAwake = true;
    if (ScriptingMethodPtr internalAwake = Method(kScriptMethodInternalAwake))
    {
        // A failure of the internal method is not evaluated; the user's Awake still follows as
        // long as the behaviour exists.
        InvokeScriptMethod(internalAwake);
        if (!IsAlive(instance))
            return false;
    }
    ScriptingMethodPtr awake = Method(kScriptMethodAwake);
    if (awake == nullptr)
        return true;
    const bool succeeded = InvokeScriptMethod(awake);
    if (!IsAlive(instance))
        return false;
    if (!succeeded)
        SetEnabled(false);
    // The wrapper is asked once more because disabling happens after the previous test.
    return IsAlive(instance);
}

// Chooses who calls Awake. Enabled behaviours on active objects leave it to RegisterWithManager; a
// disabled behaviour on an active object gets Awake here, without OnEnable; scriptable objects and
// non-template state machine instances get Awake and OnEnable here, as activity of a game object
// plays no part for them.
void MonoBehaviour::AwakeAfterLoad(int32_t awakeMode)
{
    // Done before the early returns, so the game object's mask is renewed even when this behaviour
    // has no managed instance.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateMessageMask();
    if (GetManagedWrapper() == nullptr)
    {
        Behaviour::AwakeAfterLoad(awakeMode);
        return;
    }
    ScriptingObjectPtr instance = GetManagedWrapper();
    const bool isTemplate = IsTemplateStateMachine();
    // An additional notification, not a replacement for the normal awake path: after it the
    // function goes on unless the script destroyed the behaviour.
    if ((awakeMode & kAwakeFromAnimation) != 0 && IsActive() && !isTemplate)
        if (ScriptingMethodPtr applied = Method(kScriptMethodOnDidApplyAnimationProperties))
        {
            InvokeScriptMethod(applied);
            if (!IsAlive(instance))
                return;
        }
    // Calling Awake here as well is unnecessary, since RegisterWithManager does it when m_DidAwake
    // is unset.
    if (!isTemplate && GetEnabled() && IsActive())
    {
        Behaviour::AwakeAfterLoad(awakeMode);
        return;
    }
    const bool awakeNow = !isTemplate && !m_DidAwake && IsActive();
    const int32_t type = GetScriptType();
    const bool stateMachine = m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour;
    // Requires m_DidAwake to be unset, so a second load pass does not repeat OnEnable. Such
    // instances receive the matching OnDisable from PrepareForDestroy or DisableBeforeUnload,
    // depending on their kind and on how they end.
    const bool enableNow =
        !m_DidAwake &&
        (type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived ||
         (stateMachine && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent())));
    if (!awakeNow && !enableNow)
    {
        Behaviour::AwakeAfterLoad(awakeMode);
        return;
    }
    // On false the behaviour no longer exists, so even the base implementation must not be called.
    if (!CallAwake())
        return;
    if (enableNow)
    {
        if (ScriptingMethodPtr onEnable = Method(kScriptMethodOnEnable))
        {
            InvokeScriptMethod(onEnable);
            if (!IsAlive(instance))
                return;
        }
    }
    Behaviour::AwakeAfterLoad(awakeMode);
}

// Brings an enabled behaviour into operation: queue Start, join the lists, then Awake and
// OnEnable, then image effects and audio. Each script call can end the sequence by destroying or
// disabling the behaviour.
void MonoBehaviour::RegisterWithManager()
{
    ScriptingObjectPtr instance = GetManagedWrapper();
    if (instance == nullptr || IsTemplateStateMachine())
        return;
    // Queued just when there is a start method to run. An update, render or GUI call may run Start
    // sooner; the queued call then finds m_DidStart set and does nothing.
    if (Method(kScriptMethodCoroutineStart) != nullptr || Method(kScriptMethodCoroutineMain) != nullptr)
        GetDelayedCallManager().CallDelayed(&DelayedStartCall, GetInstanceID(), nullptr, nullptr, kDelayedStartMode,
                                            kDelayedStartDelay, 0.0f);
    // The nodes join the lists before Awake. If Awake disables or destroys the behaviour, the
    // early return below leaves the unlinking to UnregisterFromManager or the destruction.
    AddToUpdateLists();
    if (!m_DidAwake)
    {
        // The order of the tests matters: GetEnabled reads the behaviour and may be asked only
        // after CallAwake has confirmed that it exists. An Awake that threw ends here too, because
        // CallAwake disabled the behaviour.
        if (!CallAwake() || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = Method(kScriptMethodOnEnable))
    {
        // Awake may have deactivated the game object, in which case OnEnable is left out.
        if (IsActive())
            InvokeScriptMethod(onEnable);
        if (!IsAlive(instance) || !GetEnabled())
            return;
    }
    AddImageEffects();
    // Lifts the bypass that UnregisterFromManager set on an existing filter; without one it has no
    // effect.
    SetAudioFilterBypass(false);
}

void MonoBehaviour::UnregisterFromManager()
{
    // Unlinking comes first, so the lists no longer reach this behaviour while OnDisable runs.
    UnlinkFromAllLists();
    RemoveImageEffects();
    ScriptingObjectPtr instance = GetManagedWrapper();
    if (instance == nullptr || IsTemplateStateMachine())
        return;
    // A behaviour that has not been awake does not get OnDisable. When CallOnDisable returns false
    // the object is gone and the remaining cleanup must not touch it.
    if (IsAlive(instance) && m_DidAwake && !CallOnDisable())
        return;
    if (!IsAlive(instance))
        return;
    // Start may still be waiting in the queue. Cancelling it keeps a behaviour that was disabled
    // again in the same frame from being started. The manager is fetched through the context and
    // tested, so a missing manager is tolerated.
    if (Method(kScriptMethodCoroutineStart) != nullptr || Method(kScriptMethodCoroutineMain) != nullptr)
        if (auto* manager = static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager)))
            manager->CancelCallDelayed(GetInstanceID(), &DelayedStartCall);
    SetAudioFilterBypass(true);
}

// Unregistering, CleanupBeforeDestroy and the destructor all come through here, so the nodes may
// already be out of their lists when it runs. A node added to the class for another list belongs
// here too.
void MonoBehaviour::UnlinkFromAllLists()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

// The script's own OnDisable runs before the internal one, and the latter is skipped when the
// former destroyed the behaviour. Exceptions do not stop the sequence; the result tells solely
// whether the behaviour still exists.
bool MonoBehaviour::CallOnDisable()
{
    ScriptingObjectPtr instance = GetManagedWrapper();
    if (ScriptingMethodPtr onDisable = Method(kScriptMethodOnDisable))
    {
        InvokeScriptMethod(onDisable);
        if (!IsAlive(instance))
            return false;
    }
    if (ScriptingMethodPtr internalDisable = Method(kScriptMethodOnDisableInternal))
        InvokeScriptMethod(internalDisable);
    return IsAlive(instance);
}

int32_t MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    // The object may be freed by this call and is not used afterwards. The returned 1 asks for the
    // cleanup, and RegisterWithManager passed none.
    static_cast<MonoBehaviour*>(object)->CallStartIfNeeded();
    return 1;
}

// Joins a list only for methods the class really has. Before Start the direct calls passed here
// are empty; RefreshPreparedCalls puts them on the nodes later, once CallStartIfNeeded has set
// m_DidStart.
void MonoBehaviour::AddToUpdateLists()
{
    MonoScript* script = m_Script.Dereference();
    // Execution order belongs to the script asset, so a behaviour created from a class without an
    // asset runs at order 0.
    const int32_t order = script != nullptr ? script->GetExecutionOrder() : 0;
    if (Method(kScriptMethodUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order, DirectUpdate(m_UpdateCall));
    if (Method(kScriptMethodFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order, DirectUpdate(m_FixedUpdateCall));
    if (Method(kScriptMethodLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order, DirectUpdate(m_LateUpdateCall));
    if (Method(kScriptMethodRenderObject) != nullptr && g_BehaviourModules.addRenderObjectBehaviour != nullptr)
        g_BehaviourModules.addRenderObjectBehaviour(m_RenderObjectNode);
    if (Method(kScriptMethodOnGUI) != nullptr)
    {
        // The display mask is taken from the class before the node joins, so the GUI list does not
        // meet a node with an outdated mask.
        if (g_BehaviourModules.invokeOnGUI != nullptr)
        {
            if (g_BehaviourModules.getGUITargetDisplays != nullptr)
                m_GUITargetDisplays = g_BehaviourModules.getGUITargetDisplays(GetScriptClass());
            if (g_BehaviourModules.addGUIBehaviour != nullptr)
                g_BehaviourModules.addGUIBehaviour(m_GUINode);
        }
        else
            ConsolePrintf("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is "
                          "stripped.\n");
    }
}

void MonoBehaviour::AddImageEffects()
{
    ScriptingMethodPtr method = Method(kScriptMethodRenderImageFilter);
    GameObject* gameObject = GetGameObjectPtr();
    if (method == nullptr || gameObject == nullptr || g_BehaviourModules.addImageFilter == nullptr)
        return;
    // The method has an effect only on a behaviour that shares its game object with a camera;
    // otherwise no filter is registered.
    Component* camera = gameObject->QueryComponentExactClassID(kCameraClassID);
    if (camera == nullptr)
        return;
    const ScriptingClassTable& table = GetScriptingClassTable();
    MonoBehaviourImageFilter filter;
    filter.behaviour = this;
    filter.callback = &RenderImageFilter;
    // The two options come from attributes on the script method. If the attribute class itself was
    // not found, the option stays false and the method is not asked.
    filter.opaque = table.klass_ImageEffectOpaque != nullptr &&
                    ScriptingMethodHasAttribute(method, table.klass_ImageEffectOpaque);
    filter.transformsToLDR = table.klass_ImageEffectTransformsToLDR != nullptr &&
                             ScriptingMethodHasAttribute(method, table.klass_ImageEffectTransformsToLDR);
    g_BehaviourModules.addImageFilter(*camera, filter);
}

void MonoBehaviour::RemoveImageEffects()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (GetManagedWrapper() == nullptr || Method(kScriptMethodRenderImageFilter) == nullptr ||
        gameObject == nullptr || g_BehaviourModules.removeImageFilter == nullptr)
        return;
    // The camera may have gone before the behaviour, and then there is no filter to take out.
    if (Component* camera = gameObject->QueryComponentExactClassID(kCameraClassID))
    {
        // The filter is described by the same behaviour and callback that AddImageEffects used;
        // the attribute options are not filled in for removal.
        MonoBehaviourImageFilter filter;
        filter.behaviour = this;
        filter.callback = &RenderImageFilter;
        g_BehaviourModules.removeImageFilter(*camera, filter);
    }
}

void MonoBehaviour::CleanupBeforeDestroy()
{
    // Ends the behaviour's engine-side ties before the base cleanup: lists, audio filter, then the
    // class cache. No script is called here.
    UnlinkFromAllLists();
    if (m_AudioFilter != nullptr && g_BehaviourModules.destroyAudioFilter != nullptr)
        g_BehaviourModules.destroyAudioFilter(m_AudioFilter);
    // Cleared so that GetAudioFilterDSP answers null from now on and does not hand out a destroyed
    // filter.
    m_AudioFilter = nullptr;
    ReleaseScriptCache();
    Behaviour::CleanupBeforeDestroy();
}

// Runs the last script calls while the managed instance still exists. OnDestroy goes just to
// behaviours that were awake, so an object that was never activated is destroyed without script
// calls.
void MonoBehaviour::PrepareForDestroy()
{
    // A second entry means that a script called during destruction asked to destroy the same
    // behaviour again. It is reported and ignored, so OnDestroy does not run twice.
    if (m_IsDestroying)
    {
        LogMessage("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 0,
                   __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    if (GetManagedWrapper() == nullptr || !m_DidAwake)
        return;
    const int32_t type = GetScriptType();
    // Scriptable objects were enabled by AwakeAfterLoad, so their OnDisable is called here, ahead
    // of OnDestroy. If it returns false the behaviour is gone and no slot may be read.
    if ((type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived) &&
        !CallOnDisable())
        return;
    if (ScriptingMethodPtr onDestroy = Method(kScriptMethodOnDestroy))
        InvokeScriptMethod(onDestroy);
}

void MonoBehaviour::Deactivate(int32_t operation)
{
    // Coroutines are stopped before the base deactivation, so they end while the behaviour is
    // still in its active state.
    if (g_BehaviourModules.stopAllCoroutines != nullptr)
        g_BehaviourModules.stopAllCoroutines(*this);
    Behaviour::Deactivate(operation);
}

// Gives OnDisable to instances that live without a game object's registration: scriptable objects,
// and state machine instances that are shared or not persistent. False means that OnDisable
// destroyed the behaviour; an instance that needs no call returns true.
bool MonoBehaviour::DisableBeforeUnload()
{
    if (m_Script.Dereference() == nullptr || GetManagedWrapper() == nullptr || m_ScriptCache == nullptr)
        return true;
    const int32_t type = GetScriptType();
    const bool stateMachine = m_ScriptCache->isStateMachineBehaviour;
    const bool scriptable = type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived;
    if ((!stateMachine && scriptable) || (stateMachine && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent())))
        return CallOnDisable();
    return true;
}

void MonoBehaviour::ResetFromContext()
{
    // The player's world is always playing: "Reset" is an editing-time call.
    if (GetManagedWrapper() != nullptr && !IsWorldPlaying())
        CallMethodByName("Reset");
}

const char* MonoBehaviour::GetName() const
{
    // A behaviour on a game object has no name of its own and shows the object's. m_Name counts
    // just for those without one, such as scriptable objects.
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    // Renaming a behaviour on a game object renames that object. Without one, null is stored as an
    // empty name.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// Tells the game object which groups of messages the script listens to. Related messages share a
// bit: a class with OnCollisionExit and OnTriggerStay yields 2 | 512 = 514, and adding
// OnCollisionEnter changes nothing.
uint32_t MonoBehaviour::GetMessageMask()
{
    if (GetManagedWrapper() == nullptr)
        return 0;
    // A negative ID must be refused here, because added to kScriptMethodMessageBase it would land
    // on the slot of an unrelated method.
    const auto has = [this](const MessageIdentifier& message)
    { return message.messageID >= 0 && Method(kScriptMethodMessageBase + message.messageID) != nullptr; };
    uint32_t mask = 0;
    if (has(kOnCollisionStay))
        mask |= 1;
    if (has(kOnCollisionEnter) || has(kOnCollisionExit))
        mask |= 2;
    if (has(kOnWillRenderObject))
        mask |= 16;
    if (has(kOnAnimatorMove))
        mask |= 64;
    if (has(kOnAnimatorIK))
        mask |= 128;
    if (has(kOnCollisionEnter2D) || has(kOnCollisionExit2D) || has(kOnCollisionStay2D))
        mask |= 256;
    if (has(kOnTriggerStay))
        mask |= 512;
    return mask;
}

// ---- Messages -------------------------------------------------------------

void MonoBehaviour::HandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    if (behaviour->GetManagedWrapper() == nullptr || behaviour->IsTemplateStateMachine())
        return;
    // Message methods occupy consecutive slots from kScriptMethodMessageBase, so the message ID is
    // the offset. An empty slot means that the script does not handle the message.
    ScriptingMethodPtr method = behaviour->Method(kScriptMethodMessageBase + messageID);
    if (method == nullptr)
        return;
    MessageHandler* handlers = GetMessageHandlerPtr();
    const MessageIdentifier message = handlers->GetMessage(messageID);
    // A disabled behaviour still receives messages, except those whose options forbid it.
    if (!behaviour->GetEnabled() && (message.options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;

    ScriptingInvocation invocation(behaviour->GetManagedWrapper(), method);
    invocation.objectInstanceID = behaviour->GetInstanceID();
    // Turns the engine's payload into a script argument according to its declared type.
    switch (data.type)
    {
    case kMessageParamNone:
        break;
    case kMessageParamInt:
        invocation.AddInt(data.GetInt());
        break;
    case kMessageParamBool:
        invocation.AddBoolean(data.GetBool());
        break;
    case kMessageParamFloat:
        invocation.AddFloat(data.GetFloat());
        break;
    case kMessageParamScriptObject:
    {
        // The object comes from another script, so its class is compared with the parameter before
        // the call. A null object, or a method without parameters, needs no comparison.
        if (ScriptingMethodGetParamCount(method) >= 1 && data.scriptObject != nullptr)
        {
            ScriptingClassPtr expected = ScriptingClassFromType(ScriptingMethodGetParamType(method, 0));
            ScriptingClassPtr actual = ScriptingObjectGetClass(data.scriptObject);
            if (!ScriptingClassIsSubclassOf(actual, expected))
            {
                const std::string error = FormatString(
                    "%s couldn't be called because the expected parameter %s doesn't match %s.",
                    ScriptingMethodGetName(method), ScriptingClassGetName(expected), ScriptingClassGetName(actual));
                LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeError, behaviour->GetInstanceID());
                return;
            }
        }
        invocation.AddObject(data.scriptObject);
        break;
    }
    case kMessageParamCollision:
        // Without the physics hook the script still gets the message, with null in place of the
        // collision.
        invocation.AddObject(g_BehaviourModules.convertCollision != nullptr
                                 ? g_BehaviourModules.convertCollision(data.GetPointer<const void>())
                                 : nullptr);
        break;
    case kMessageParamCollision2D:
        invocation.AddObject(g_BehaviourModules.convertCollision2D != nullptr
                                 ? g_BehaviourModules.convertCollision2D(data.GetPointer<const void>())
                                 : nullptr);
        break;
    default:
        // Types not listed above are read as a pointer to an engine object, so a new payload of
        // another kind needs its own case.
        invocation.AddObject(GetOrCreateScriptingWrapper(data.GetPointer<Object>()));
        break;
    }
    // Scripts may declare a message method without its parameter. Dropping the surplus argument
    // lets OnCollisionEnter() be called as well as the form that takes a collision.
    invocation.TrimArgumentsToMethod();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception, false);
    // A message method may itself be a coroutine. Survival is tested through the wrapper kept in
    // the invocation, before the behaviour is dereferenced for the hook.
    if (result != nullptr && exception == nullptr && g_BehaviourModules.tryStartCoroutine != nullptr &&
        IsAlive(invocation.target))
        g_BehaviourModules.tryStartCoroutine(*behaviour, result, method);
}

// Answers from the method table alone. Whether the behaviour is disabled or a template is decided
// later, in HandleNotifyMessage.
bool MonoBehaviour::CanHandleNotifyMessage(Object* receiver, int32_t messageID, MessageData&)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetManagedWrapper() != nullptr &&
           behaviour->Method(kScriptMethodMessageBase + messageID) != nullptr;
}

// ---- Script and instance --------------------------------------------------

ScriptingClassPtr MonoBehaviour::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoBehaviour::GetScriptType() const
{
    // Without a cache the type is reported as not initialized, which differs from the types for
    // scripts that loaded but cannot be used.
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    // The asset's name has priority, so it is available even when the class could not be loaded.
    // With neither asset nor class the name is empty.
    if (MonoScript* script = m_Script.Dereference())
        return script->GetScriptClassName();
    ScriptingClassPtr klass = GetScriptClass();
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}

namespace
{
std::string FullClassName(const MonoScript* script, ScriptingClassPtr klass)
{
    if (script != nullptr)
        return script->GetScriptFullClassName();
    if (klass == nullptr)
        return std::string();
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    // Joins the parts with a dot: namespace "Game" and class "Player" give "Game.Player", while a
    // class outside a namespace gives just "Player".
    return nameSpace.empty() ? ScriptingClassGetName(klass) : nameSpace + "." + ScriptingClassGetName(klass);
}
} // namespace

std::string MonoBehaviour::GetScriptFullClassName() const
{
    return FullClassName(m_Script.Dereference(), GetScriptClass());
}

void MonoBehaviour::ReportMissingScript() const
{
    // Silent unless the world is playing. A behaviour without a game object is reported with the
    // placeholder name.
    if (!IsWorldPlaying())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const std::string message = FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                                             gameObject != nullptr ? gameObject->GetName() : "<null>");
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarningWithLocation, GetInstanceID());
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, ScriptingObjectPtr instance, bool onLoadingThread)
{
    // Assigning the script that is already set keeps the current instance; the one new effect is a
    // warning when no class stands behind it.
    if (script == m_Script)
    {
        if (GetScriptClass() == nullptr)
            ReportMissingScript();
        return;
    }
    m_Script = script;
    // On the loading thread the reference is resolved by ID through the read path instead of the
    // ordinary Dereference.
    MonoScript* resolved =
        onLoadingThread ? PPtr<MonoScript>::Cast(Object::ResolveReadReference(script.GetInstanceID(), true))
                        : m_Script.Dereference();
    RebuildScriptInstance(resolved != nullptr ? resolved->GetClass() : nullptr, instance, resolved);
}

// Stores the ID even when the script is null. It creates the instance directly, without the
// unregister and register steps of RebuildScriptInstance.
void MonoBehaviour::SetScriptFromLoad(InstanceID scriptID, MonoScript* script)
{
    m_Script = PPtr<MonoScript>(scriptID);
    CreateScriptInstance(script != nullptr ? script->GetClass() : nullptr, nullptr, script);
}

void MonoBehaviour::RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    // Remembered beforehand, because the same answer must govern both halves. The old instance
    // gets its OnDisable with the old method table, and the new one joins the lists by its own
    // methods.
    const bool registered = IsActiveAndEnabled();
    if (registered)
        UnregisterFromManager();
    CreateScriptInstance(klass, instance, script);
    if (registered)
        RegisterWithManager();
}

void MonoBehaviour::ReleaseInstanceAndCache()
{
    // The wrapper is detached while the cache is still held, then the cache is released.
    if (GetManagedWrapper() != nullptr)
        SetManagedWrapper(nullptr);
    ReleaseScriptCache();
}

void MonoBehaviour::ReleaseScriptCache()
{
    // m_Methods points into the cache's own array, so it is cleared before the release that may
    // free it.
    m_Methods = nullptr;
    m_MethodCount = 0;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    // With no methods left this empties the prepared calls, so no list keeps a method of the
    // released class.
    RefreshPreparedCalls();
}

// Replaces class and instance in one go, without regard to registration. A given script decides
// the class, even over the klass argument.
void MonoBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    ReleaseInstanceAndCache();
    if (script != nullptr)
        klass = script->GetClass();
    m_ScriptCache = AcquireAndRetainMonoScriptCache(klass, this);
    const int32_t type = m_ScriptCache->scriptType;
    // The cache stays held for an unusable class, so GetScriptType can still report the reason.
    // The method table stays empty, and no managed instance is made.
    if (!IsValidScriptType(type))
    {
        if (IsWorldPlaying())
        {
            const std::string message = GetScriptTypeErrorMessage(type, FullClassName(script, klass).c_str());
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarningWithLocation, GetInstanceID());
        }
        return;
    }
    // Borrowed from the cache, valid as long as this behaviour holds its reference;
    // ReleaseScriptCache clears both together.
    m_Methods = m_ScriptCache->methods.data();
    m_MethodCount = m_ScriptCache->methods.size();
    // Binding the instance prepares the calls; an instance bound earlier is
    // prepared for the new methods here.
    RefreshPreparedCalls();
    if (instance != nullptr)
    {
        // A caller that already has the managed object, such as one constructed by a script, has
        // it bound here instead of getting a second one.
        BindScriptingWrapper(instance, this);
        return;
    }
    // The new object is bound to this behaviour as part of its creation, so a successful result
    // needs no further step.
    if (ScriptingObjectNewBoundAndConstruct(m_ScriptCache->klass, this) == nullptr && IsWorldPlaying())
    {
        const std::string message =
            FormatString("The script behaviour '%s' could not be instantiated!", FullClassName(script, klass).c_str());
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarningWithLocation, GetInstanceID());
    }
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    // A class with an asset goes through SetScript, so that m_Script refers to the asset. Both
    // error cases below log and then continue with the class itself.
    if (MonoScript* script = FindScriptByClass(klass))
    {
        if (!IsValidScriptType(script->GetScriptType()))
        {
            LogMessage(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                    "ScriptableObject.",
                                    ScriptingClassGetName(klass))
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError);
        }
        else if (script->GetClass() != nullptr)
        {
            SetScript(PPtr<MonoScript>(script), instance);
            return;
        }
        else
            LogMessage(FormatString("Instance of %s couldn't be created. All script needs to successfully compile "
                                    "first!",
                                    ScriptingClassGetName(klass))
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError);
    }
    RebuildScriptInstance(klass, instance, m_Script.Dereference());
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& other)
{
    // The asset reference is preferred, so the copy keeps it. A behaviour made from a bare class
    // passes on just the class. Either way the copy gets an instance of its own.
    if (other.m_Script.Dereference() != nullptr)
        SetScript(other.m_Script, nullptr);
    else
        SetScriptClass(other.GetScriptClass(), nullptr);
}

// ---- Other services -------------------------------------------------------

MonoBehaviourGUILayoutCache& MonoBehaviour::GetGUILayoutCache()
{
    // Most behaviours draw no GUI, so the cache is allocated on first demand. The behaviour owns
    // it and frees it in the destructor.
    if (m_GUILayoutCache == nullptr)
        m_GUILayoutCache = new MonoBehaviourGUILayoutCache();
    return *m_GUILayoutCache;
}

void* MonoBehaviour::GetOrCreateAudioFilterDSP()
{
    if (g_BehaviourModules.createAudioFilter == nullptr || g_BehaviourModules.getOrCreateFilterDSP == nullptr)
        return nullptr;
    // The conditions apply to creation alone: a filter that already exists is returned even if the
    // game object has become inactive since.
    if (m_AudioFilter == nullptr)
    {
        if (Method(kScriptMethodAudioFilterRead) == nullptr || !IsActive())
            return nullptr;
        m_AudioFilter = g_BehaviourModules.createAudioFilter(*this);
        if (m_AudioFilter == nullptr)
            return nullptr;
    }
    return g_BehaviourModules.getOrCreateFilterDSP(m_AudioFilter);
}

void* MonoBehaviour::GetAudioFilterDSP() const
{
    // Looks up without creating, which lets SetAudioFilterBypass run for behaviours that have no
    // filter.
    if (m_AudioFilter == nullptr || g_BehaviourModules.getFilterDSP == nullptr)
        return nullptr;
    return g_BehaviourModules.getFilterDSP(m_AudioFilter);
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    if (void* dsp = GetAudioFilterDSP(); dsp != nullptr && g_BehaviourModules.setDSPBypass != nullptr)
        g_BehaviourModules.setDSPBypass(dsp, bypass);
}

void ResetAndAwakeNewObject(Object& object, bool awake)
{
    // Defaults are set first, so a script's Reset works on initialized fields and its changes
    // survive, and Awake sees the result of both.
    object.ResetToDefaults();
    object.ResetFromContext();
    // Mode 4 does not contain kAwakeFromAnimation (4 & 0x10 is 0), so the animation callback is
    // not run for a new object.
    if (awake)
        object.AwakeAfterLoad(4);
}

ScriptingArrayPtr GetRequiredComponentsForClass(ScriptingClassPtr klass)
{
    // Asks a static script method, giving it the class as a System.Type. The result is an array of
    // such types and may be null, which HookRequiredComponents allows for.
    ScriptingInvocation invocation(GetScriptingClassTable().method_AttributeHelperEngine_GetRequiredComponents);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    return invocation.Invoke();
}

// ---- Hooks of the object model, the persistent manager and the preload manager

void InstallScriptBehaviourHooks()
{
    // The tables here are locals, so the pointers given to the setters are valid just for the
    // duration of those calls.
    ComponentScriptHooks components;
    components.getBehaviourScriptClass = &HookBehaviourScriptClass;
    components.isBehaviourBeingDestroyed = &HookBehaviourBeingDestroyed;
    components.getClassName = &ScriptingClassGetName;
    components.getClassNamespace = &ScriptingClassGetNamespace;
    components.isSubclassOf = &HookIsSubclassOf;
    components.classForClassID = &FindScriptingClassForClassID;
    components.getScriptAsset = &HookGetScriptAsset;
    components.getRequiredComponents = &HookRequiredComponents;
    components.findScriptClassWithAsset = &HookFindScriptClassWithAsset;
    components.setBehaviourScript = &HookSetBehaviourScript;
    SetComponentScriptHooks(&components);

    PersistentScriptHooks persistent;
    persistent.rebuildScriptInstance = &RegisterBehaviourWithPersistentLoad;
    persistent.getExecutionOrder = &BehaviourExecutionOrder;
    SetPersistentScriptHooks(&persistent);

    // Starts from the hooks already installed and replaces three of them, so entries set by others
    // are kept.
    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.scriptingGetCurrentDomain = &HookScriptingDomain;
    preload.scriptingThreadAttach = &HookAttachLoadingThread;
    preload.scriptingThreadDetach = &HookDetachLoadingThread;
    SetPreloadManagerHooks(&preload);
}

void RemoveScriptBehaviourHooks()
{
    // These two tables belong entirely to this code and are dropped whole. The preload table is
    // shared, so only the three entries set by InstallScriptBehaviourHooks are cleared.
    SetComponentScriptHooks(nullptr);
    SetPersistentScriptHooks(nullptr);
    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.scriptingGetCurrentDomain = nullptr;
    preload.scriptingThreadAttach = nullptr;
    preload.scriptingThreadDetach = nullptr;
    SetPreloadManagerHooks(&preload);
}
