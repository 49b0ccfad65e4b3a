#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>
#include <string>

class MonoBehaviour;
class MonoScript;
struct MonoScriptCache;

// The immediate-mode GUI's layout state of one behaviour.
struct MonoBehaviourGUILayoutCache
{
    dynamic_array<int32_t> entries;
};

// An image filter of a camera: called with (behaviour, source, destination).
struct MonoBehaviourImageFilter
{
    Object* behaviour = nullptr;
    void (*callback)(Object* behaviour, Object* source, Object* destination) = nullptr;
    bool opaque = false;
    bool transformsToLDR = false;
};

// What script behaviours need of the modules built elsewhere (render manager,
// immediate-mode GUI, cameras, physics, audio, coroutines). Each is optional
// and installed by its module; a missing one means the module is absent.
struct MonoBehaviourModuleHooks
{
    // Moves the node to the front of the render manager's render-object list.
    void (*addRenderObjectBehaviour)(BehaviourListNode& node) = nullptr;
    // The immediate-mode GUI module; present when invokeOnGUI is set.
    void (*invokeOnGUI)(void* a, void* b, void* c, MonoBehaviourGUILayoutCache& cache, ScriptingMethodPtr method,
                        InstanceID instanceID) = nullptr;
    void (*addGUIBehaviour)(BehaviourListNode& node) = nullptr;
    int32_t (*getGUITargetDisplays)(ScriptingClassPtr klass) = nullptr;
    // The camera component (class 20) of a game object keeps the filters.
    void (*addImageFilter)(Component& camera, const MonoBehaviourImageFilter& filter) = nullptr;
    void (*removeImageFilter)(Component& camera, const MonoBehaviourImageFilter& filter) = nullptr;
    // Managed collision objects of the message data.
    ScriptingObjectPtr (*convertCollision)(const void* data) = nullptr;
    ScriptingObjectPtr (*convertCollision2D)(const void* data) = nullptr;
    // The audio module's script filters.
    void* (*createAudioFilter)(MonoBehaviour& behaviour) = nullptr;
    void* (*getOrCreateFilterDSP)(void* filter) = nullptr;
    void* (*getFilterDSP)(void* filter) = nullptr;
    void (*destroyAudioFilter)(void* filter) = nullptr;
    void (*setDSPBypass)(void* dsp, bool bypass) = nullptr;
    // Coroutines: starts one when the result is an enumerator of the method.
    // Built in, so installed unless replaced.
    Coroutine* (*tryStartCoroutine)(MonoBehaviour& behaviour, ScriptingObjectPtr result,
                                    ScriptingMethodPtr method) = &TryStartCoroutine;
    void (*stopAllCoroutines)(MonoBehaviour& behaviour) = &StopAllCoroutines;
};
// Copies the hooks; null uninstalls them.
void SetMonoBehaviourModuleHooks(const MonoBehaviourModuleHooks* hooks);

// The component that runs a script: its managed wrapper is the script
// instance. Engine events reach the script through the class's method cache.
// Also hosts scriptable objects (no game object) and state-machine behaviours.
class MonoBehaviour : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)
    // The Behaviour part, "m_Script", "m_Name", then the script's fields.
    KAVEL_DECLARE_SERIALIZE(MonoBehaviour)

public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void CleanupBeforeDestroy() override;
    // Also resolves the update calls for the new instance.
    void SetManagedWrapper(ScriptingObjectPtr wrapper) override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetFromContext() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptBehaviour() const override { return true; }
    uint32_t GetMessageMask() override;
    void PrepareForDestroy() override;
    void Deactivate(int32_t operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // Runs the class's OnGUI inside the GUI module's frame.
    virtual void InvokeOnGUI(void* a, void* b, void* c);

    static void InitializeClass();
    static void CleanupClass();

    // ---- Calling into the script ----
    // Without arguments, exceptions logged; true when none was raised.
    bool InvokeScriptMethod(ScriptingMethodPtr method);
    ScriptingMethodPtr FindMethod(const char* name) const;
    bool CallMethodByName(const char* name);
    ScriptingObjectPtr CallMethodWithOptionalArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                      ScriptingExceptionPtr* exception);
    Coroutine* CallMethodStartingCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    void CallUpdateMethod(int32_t slot);
    void CallOnRenderObject();
    static void RenderImageFilter(Object* behaviour, Object* source, Object* destination);
    // With an "OnRenderImage" method: becomes an image filter of the game
    // object's camera, flagged by the method's attributes.
    void AddImageEffects();

    // ---- Script and instance ----
    // A read on the loading thread resolves the script through the map's and
    // the persistent manager's locks rather than the plain dereference.
    void SetScript(const PPtr<MonoScript>& script, ScriptingObjectPtr instance, bool onLoadingThread = false);
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void CopyScriptFrom(const MonoBehaviour& other);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    ScriptingClassPtr GetScriptClass() const;
    int32_t GetScriptType() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingObjectPtr GetInstance() const { return GetManagedWrapper(); }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    // The unused-asset unloading's OnDisable; false when the instance died in it.
    bool DisableBeforeUnload();

    // ---- Other services ----
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    MonoBehaviourGUILayoutCache& GetGUILayoutCache();
    int32_t GetGUITargetDisplays() const { return m_GUITargetDisplays; }
    void* GetOrCreateAudioFilterDSP();
    void* GetAudioFilterDSP() const;
    void SetAudioFilterBypass(bool bypass);
    CoroutineList& GetCoroutines() { return m_Coroutines; }
    // Whether the game object is active in the hierarchy (false without one).
    bool IsActive() const;
    // The behaviour's message handler and its can-handle query.
    static void HandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data);
    static bool CanHandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data);
    // A behaviour the loader just produced gets its script (already known to
    // the loader, or null when missing) before its data is read.
    void SetScriptFromLoad(InstanceID scriptID, MonoScript* script);
    // Attaches the cache of the class (or the script's class) and makes or binds the instance.
    void RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

private:
    static bool IsAlive(ScriptingObjectPtr instance);
    bool IsTemplateStateMachine() const;
    ScriptingMethodPtr Method(int32_t slot) const;
    // These return whether the behaviour survived the calls; after false the
    // behaviour must not be touched again.
    bool CallAwake();
    // OnDisable, then (while alive) OnDisableINTERNAL.
    bool CallOnDisable();
    bool CallStartIfNeeded();
    // One update slot: the prepared call once Start has run, otherwise (and
    // for whatever the prepared call does not cover) CallUpdateMethod.
    void RunUpdateSlot(const ScriptingPreparedCall& call, int32_t slot);
    // Resolves the three update calls for the current instance and cache
    // once Start has run, and hands them to the update lists; run whenever
    // one of them changes.
    void RefreshPreparedCalls();
    BehaviourDirectUpdate DirectUpdate(const ScriptingPreparedCall& call) const;
    static void LogDirectUpdateException(void* exception, intptr_t instanceID);
    void UnlinkFromAllLists();
    void AddToUpdateLists();
    void RemoveImageEffects();
    void ReleaseInstanceAndCache();
    // Drops the class's method cache and the calls prepared from it.
    void ReleaseScriptCache();
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void ReportMissingScript() const;
    static int32_t DelayedStartCall(Object* behaviour, void* userData);

    // What an update pass reads of every behaviour stays together, near the
    // object's start; each list's node sits beside its prepared call.
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    BehaviourListNode m_UpdateNode;
    ScriptingPreparedCall m_UpdateCall;
    PPtr<MonoScript> m_Script;
    MonoScriptCache* m_ScriptCache;
    const ScriptingMethodPtr* m_Methods;
    size_t m_MethodCount;
    BehaviourListNode m_FixedUpdateNode;
    ScriptingPreparedCall m_FixedUpdateCall;
    BehaviourListNode m_LateUpdateNode;
    ScriptingPreparedCall m_LateUpdateCall;
    int32_t m_GUITargetDisplays;
    std::string m_Name;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    MonoBehaviourGUILayoutCache* m_GUILayoutCache;
    void* m_AudioFilter;
    CoroutineList m_Coroutines;
};

// Reset to defaults and from context, then (when asked) awake with mode 4.
void ResetAndAwakeNewObject(Object& object, bool awake);
// Calls "GetRequiredComponents" of the engine's attribute helper for the class.
ScriptingArrayPtr GetRequiredComponentsForClass(ScriptingClassPtr klass);

// Fills the object model's, the persistent manager's and the preload
// manager's script hooks; called when the script runtime starts.
void InstallScriptBehaviourHooks();
void RemoveScriptBehaviourHooks();
