#include "ScriptAPI/Platform/Application.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::ToBinding;

void Application::Quit()
{
    KV_BINDING(void(), "KavelEngine.Application::Quit()")();
}

bool Application::get_isPlaying()
{
    return KV_BINDING(bool(), "KavelEngine.Application::get_isPlaying()")();
}

bool Application::get_isEditor()
{
    return KV_BINDING(bool(), "KavelEngine.Application::get_isEditor()")();
}

RuntimePlatform Application::get_platform()
{
    return static_cast<RuntimePlatform>(KV_BINDING(int32_t(), "KavelEngine.Application::get_platform()")());
}

bool Application::get_isMobile()
{
    switch (static_cast<int32_t>(get_platform()))
    {
    case 8:
    case 11:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
        return true;
    default:
        return false;
    }
}

void Application::CaptureScreenshot(srt::String* filename, int32_t superSize)
{
    KV_BINDING(void(ScriptingObject*, int32_t),
               "KavelEngine.Application::CaptureScreenshot(System.String,System.Int32)")(ToBinding(filename), superSize);
}

srt::String* Application::get_persistentDataPath()
{
    return kvapi::FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.Application::get_persistentDataPath()")());
}

void Application::OpenURL(srt::String* url)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Application::OpenURL(System.String)")(ToBinding(url));
}

SystemLanguage Application::get_systemLanguage()
{
    return static_cast<SystemLanguage>(KV_BINDING(int32_t(), "KavelEngine.Application::get_systemLanguage()")());
}
} // namespace KavelEngine
