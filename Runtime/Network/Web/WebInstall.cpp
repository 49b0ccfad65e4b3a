/*
 * Connects the web layer to the engine by handing over its script bindings, the web request
 * module's start and cleanup functions, and the hooks through which a coroutine waits for a `WWW`.
 */
#include "Runtime/Network/Web/WebInstall.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Scripting/ModuleList.h"

void InstallWWWCoroutineWait()
{
    CoroutineDownloadWaitHooks hooks;
    hooks.wait = [](void* download, MonoBehaviour& behaviour, Coroutine& coroutine)
    { WaitForWWWInCoroutine(static_cast<WWW*>(download), &ContinueCoroutine, &behaviour, &coroutine, &CleanupCoroutine); };
    hooks.cancel = [](MonoBehaviour& behaviour, Coroutine& coroutine) { CancelWWWWaitsOfCoroutine(&behaviour, &coroutine); };
    SetCoroutineDownloadWaitHooks(hooks);
}

void AddWebEngineParts()
{
    AddWWWScriptBindings();
    AddWebRequestScriptBindings();
    AddModuleRegistration(EngineModule::kWebRequest, &InitializeWebRequestModule, &CleanupWebRequestModule);
    InstallWWWCoroutineWait();
}
