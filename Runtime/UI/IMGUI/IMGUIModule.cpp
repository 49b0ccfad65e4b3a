/*
 * Connects the immediate-mode GUI to the engine: it registers the module's start and stop, fills
 * the player loop and behaviour hooks, and runs a behaviour's OnGUI. AddIMGUIEngineParts lists the
 * parts, and the start function creates the module, the manager and the display states. A
 * behaviour's hook then reaches DoOnGUI through GetIIMGUI, and DoOnGUI brackets the script call
 * with begin and end steps. The script classes and methods it calls are looked up once and shared
 * between threads.
 */
#include "Runtime/UI/IMGUI/IMGUIModule.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/IMGUI/GUIDispatch.h"
#include "Runtime/UI/IMGUI/GUIManager.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/GUITexture.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/UI/IMGUI/IMGUIBindings.h"
#include "Runtime/UI/IMGUI/IMGUIInstall.h"

#include <atomic>
#include <mutex>

namespace
{
// Non-null between InitializeIMGUIModule and CleanupIMGUIModule, which makes a second start or
// stop a no-op.
IMGUIModule* g_IMGUIModule = nullptr;
IMGUIScriptingClasses g_ScriptingClasses;

constexpr const char* kEngineAssembly = "KavelEngine.dll";
constexpr const char* kEngineNamespace = "KavelEngine";

// A missing class or method gives null, so callers test the pointer before invoking.
ScriptingMethodPtr FindEngineMethod(const char* className, const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClassInLoadedAssemblies(kEngineAssembly, kEngineNamespace, className);
    return klass != nullptr ? FindScriptingMethodByName(klass, methodName) : nullptr;
}

void GUIInputHook(int32_t)
{
    GUIManager::ProcessInputQueue();
}

void GUIRepaintHook(int32_t display)
{
    GUIManager::Repaint(display);
}
} // namespace

namespace
{
// The script-field serializer asks for the style class on the loading thread
// too: the one-time lookup is published under a lock.
std::mutex g_ScriptingClassesMutex;
std::atomic<bool> g_ScriptingClassesPublished{false};
} // namespace

IMGUIScriptingClasses& GetIMGUIScriptingClasses()
{
    IMGUIScriptingClasses& c = g_ScriptingClasses;
    // This test takes no lock: a reader that sees the flag set also sees the pointers written
    // before it. The resolved flag, used under the lock, catches a thread that waited while
    // another did the lookup. Names not found stay null until ClearIMGUIScriptingClasses.
    if (g_ScriptingClassesPublished.load(std::memory_order_acquire))
        return c;
    std::lock_guard<std::mutex> lock(g_ScriptingClassesMutex);
    if (c.resolved)
        return c;
    c.resolved = true;
    c.makeMasterEventCurrent = FindEngineMethod("Event", "Internal_MakeMasterEventCurrent");
    c.callWindowDelegate = FindEngineMethod("GUI", "CallWindowDelegate");
    c.getGUITargetAttrValue = FindEngineMethod("GUITargetAttribute", "GetGUITargetAttrValue");
    c.endGUIFromException = FindEngineMethod("GUIUtility", "EndGUIFromException");
    c.beginGUI = FindEngineMethod("GUIUtility", "BeginGUI");
    c.endGUI = FindEngineMethod("GUIUtility", "EndGUI");
    c.setMouseMoved = FindEngineMethod("SendMouseEvents", "SetMouseMoved");
    c.guiSkin = FindScriptingClassInLoadedAssemblies(kEngineAssembly, kEngineNamespace, "GUISkin");
    c.guiStyle = FindScriptingClassInLoadedAssemblies(kEngineAssembly, kEngineNamespace, "GUIStyle");
    c.sliderState = FindScriptingClassInLoadedAssemblies(kEngineAssembly, kEngineNamespace, "SliderState");
    // Set last: any earlier, another thread could skip the lock and read pointers not yet filled
    // in.
    g_ScriptingClassesPublished.store(true, std::memory_order_release);
    return c;
}

void ClearIMGUIScriptingClasses()
{
    std::lock_guard<std::mutex> lock(g_ScriptingClassesMutex);
    g_ScriptingClassesPublished.store(false, std::memory_order_release);
    // Resets the resolved flag too, so the next request looks everything up again.
    g_ScriptingClasses = IMGUIScriptingClasses();
}

bool IMGUIModule::DoOnGUI(int32_t display, ObjectGUIState& objectState, int32_t layout, int32_t skinMode,
                          ScriptingMethodPtr method, InstanceID instanceID)
{
    Object* behaviour = Object::IDToPointer(instanceID);
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetManagedWrapper() : nullptr;
    // Checked before any state is begun, so this exit has nothing to undo.
    if (instance == nullptr || method == nullptr)
        return false;
    GUIState& state = GetGUIState(display);
    const IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    state.clipState.Begin(*state.currentEvent);
    state.BeginOnGUI(objectState);
    if (classes.beginGUI != nullptr)
    {
        ScriptingInvocation begin(classes.beginGUI);
        // The order is that of the script method's parameters: skin mode, instance id, layout.
        begin.AddInt(skinMode);
        begin.AddInt(instanceID);
        begin.AddInt(layout);
        begin.Invoke();
    }
    ScriptingInvocation onGUI(instance, method);
    // Logging waits until the script side has seen the exception; one that it handles is not
    // logged below.
    onGUI.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    onGUI.Invoke(&exception, false);
    if (exception == nullptr)
    {
        if (classes.endGUI != nullptr)
        {
            ScriptingInvocation end(classes.endGUI);
            end.AddInt(layout);
            end.Invoke();
        }
        state.EndOnGUI();
        state.clipState.End(*state.currentEvent);
    }
    else
    {
        bool handled = false;
        if (classes.endGUIFromException != nullptr)
        {
            ScriptingInvocation end(classes.endGUIFromException);
            end.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
            handled = end.InvokeBool();
        }
        // The throw may have left clips open, so they are cleared instead of ended, and EndOnGUI
        // still runs to balance BeginOnGUI.
        state.clipState.Clear();
        state.EndOnGUI();
        if (!handled)
        {
            LogScriptingException(exception, instanceID, nullptr);
            return false;
        }
    }
    // A handled exception also arrives here, so an event used before the throw still counts as
    // used.
    return state.currentEvent->type == kGUIUsed;
}

void IMGUIModule::AddOnGUIBehaviour(BehaviourListNode& node)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->AddBehaviour(node);
}

ScriptingClassPtr IMGUIModule::GetGUIStyleClass()
{
    return GetIMGUIScriptingClasses().guiStyle;
}

int32_t IMGUIModule::GetGUITargetDisplays(ScriptingClassPtr klass)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().getGUITargetAttrValue;
    if (klass == nullptr || method == nullptr)
        return 1;
    ScriptingInvocation invocation(method);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    invocation.AddString("OnGUI");
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception, false);
    if (exception != nullptr || result == nullptr)
        return 1;
    const int32_t mask = *static_cast<int32_t*>(ScriptingObjectUnbox(result));
    // An answer of -1 is replaced by 1, the value the failures above give; 4 comes back as 4.
    return mask == -1 ? 1 : mask;
}

void InitializeIMGUIModule()
{
    if (g_IMGUIModule != nullptr)
        return;
    g_IMGUIModule = new IMGUIModule();
    SetIIMGUI(g_IMGUIModule);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.slots[kLoopHookGUIEvents] = &GUIInputHook;
    hooks.slots[kLoopHookGUIRepaint] = &GUIRepaintHook;
    CreateGUIManager();
    CreateGUIStates();
    RegisterGUIStyleFieldHooks();
}

void CleanupIMGUIModule()
{
    if (g_IMGUIModule == nullptr)
        return;
    // The loop slots are emptied first, so the player loop cannot call into a destroyed manager.
    // The interface pointer is cleared before the delete, since the behaviour hooks test it.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.slots[kLoopHookGUIEvents] = nullptr;
    hooks.slots[kLoopHookGUIRepaint] = nullptr;
    UnregisterGUIStyleFieldHooks();
    DestroyGUIStates();
    DestroyGUIManager();
    ClearIMGUIScriptingClasses();
    SetIIMGUI(nullptr);
    delete g_IMGUIModule;
    g_IMGUIModule = nullptr;
}

// The hooks ask GetIIMGUI on each call, so they may be filled before the module starts and fall
// back to doing nothing, or to display value 1, without it.
void FillIMGUIBehaviourHooks(MonoBehaviourModuleHooks& hooks)
{
    hooks.invokeOnGUI = [](void* call, void*, void*, MonoBehaviourGUILayoutCache& cache, ScriptingMethodPtr method,
                           InstanceID instanceID)
    {
        IIMGUI* imgui = GetIIMGUI();
        if (imgui == nullptr || call == nullptr)
            return;
        // The untyped pointer must be a GUICall; the used flag travels back through it.
        GUICall& c = *static_cast<GUICall*>(call);
        ObjectGUIState state(cache);
        c.used = imgui->DoOnGUI(c.display, state, c.layout, c.skinMode, method, instanceID);
    };
    hooks.addGUIBehaviour = [](BehaviourListNode& node)
    {
        if (IIMGUI* imgui = GetIIMGUI())
            imgui->AddOnGUIBehaviour(node);
    };
    hooks.getGUITargetDisplays = [](ScriptingClassPtr klass)
    {
        IIMGUI* imgui = GetIIMGUI();
        return imgui != nullptr ? imgui->GetGUITargetDisplays(klass) : 1;
    };
}

void AddIMGUIEngineParts()
{
    AddIMGUIBindingFamilies();
    AddBindingFamily("GUITexture", &RegisterGUITextureBindings);
    AddClassRegistration(GUITexture::kClassID, &GUITexture::RegisterClass, nullptr, nullptr, nullptr);
    // Only registers the two functions; the module starts when the first of them is run.
    AddModuleRegistration(EngineModule::kImmediateModeGUI, &InitializeIMGUIModule, &CleanupIMGUIModule);
}
