// The engine side of KavelEngine.Application: quitting, the play state, the
// platform number, screenshots, the data path, URLs and the system language.
#include "Runtime/Files/FolderFunctions.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Scripting/PlatformBindingAccess.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
// Filled by SetApplicationPlatformAccess. Each use checks its function for null first, so a
// platform may leave either one out.
ApplicationPlatformAccess s_Platform;

// The language number of an unknown language.
constexpr int32_t kLanguageUnknown = 42;

// The iOS layer reads the request after the current player-loop pass.
void Application_Quit()
{
    GetInputManager().SetShouldQuit(true);
}
bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}
bool Application_get_isEditor()
{
    // A constant: this side of the binding has no editor state to ask.
    return false;
}
int32_t Application_get_platform()
{
    return GetRuntimePlatform();
}
void Application_CaptureScreenshot(ScriptingObjectPtr fileName, int32_t superSize)
{
    // Only records the request; the picture is taken at a later present, and a second call before
    // then replaces the first. The factor passes unchecked because the screenshot code clamps it
    // to 0 through 16.
    RequestScreenshot(ScriptingStringToUTF8(fileName), superSize);
}
ScriptingObjectPtr Application_get_persistentDataPath()
{
    return ScriptingStringNew(GetPersistentDataPath().c_str());
}
void Application_OpenURL(ScriptingObjectPtr url)
{
    // Without a platform function the call does nothing and the script is not told.
    if (s_Platform.openURL != nullptr)
        s_Platform.openURL(ScriptingStringToUTF8(url));
}
int32_t Application_get_systemLanguage()
{
    return s_Platform.systemLanguage != nullptr ? s_Platform.systemLanguage() : kLanguageUnknown;
}
} // namespace

void SetApplicationPlatformAccess(const ApplicationPlatformAccess& access)
{
    // Replaces the whole set, so a function missing from the new one is switched off, not kept
    // from before.
    s_Platform = access;
}

void RegisterApplicationBindings()
{
    // The functions above are local to this file, so a new one reaches scripts only through a line
    // here.
    RegisterInternalCall("KavelEngine.Application::Quit", &Application_Quit);
    RegisterInternalCall("KavelEngine.Application::get_isPlaying", &Application_get_isPlaying);
    RegisterInternalCall("KavelEngine.Application::get_isEditor", &Application_get_isEditor);
    RegisterInternalCall("KavelEngine.Application::get_platform", &Application_get_platform);
    RegisterInternalCall("KavelEngine.Application::CaptureScreenshot", &Application_CaptureScreenshot);
    RegisterInternalCall("KavelEngine.Application::get_persistentDataPath", &Application_get_persistentDataPath);
    RegisterInternalCall("KavelEngine.Application::OpenURL", &Application_OpenURL);
    RegisterInternalCall("KavelEngine.Application::get_systemLanguage", &Application_get_systemLanguage);
}
