#include "Game/Core/DebugOptions.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Platform/Application.h"

namespace kvgame
{
// The first instance wins, so what it carries survives every scene that
// brings its own copy.
void DebugOptions::Awake()
{
    if (kvapi::Ref<DebugOptions>(s_Instance) == nullptr)
    {
        s_Instance = this;
        KavelEngine::Object::DontDestroyOnLoad(get_gameObject().object());
        return;
    }
    if (s_Instance != this)
        KavelEngine::Object::Destroy(get_gameObject().object());
}

bool DebugOptions::IsMobile()
{
    if (KavelEngine::Application::get_isEditor() && s_Instance != nullptr && s_Instance->simulateMobile)
        return true;
    return KavelEngine::Application::get_isMobile();
}
} // namespace kvgame
