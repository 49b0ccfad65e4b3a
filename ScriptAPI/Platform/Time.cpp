#include "ScriptAPI/Platform/Time.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
float Time::get_time()
{
    return KV_BINDING(float(), "KavelEngine.Time::get_time()")();
}

float Time::get_deltaTime()
{
    return KV_BINDING(float(), "KavelEngine.Time::get_deltaTime()")();
}

float Time::get_unscaledTime()
{
    return KV_BINDING(float(), "KavelEngine.Time::get_unscaledTime()")();
}

float Time::get_unscaledDeltaTime()
{
    return KV_BINDING(float(), "KavelEngine.Time::get_unscaledDeltaTime()")();
}

float Time::get_timeScale()
{
    return KV_BINDING(float(), "KavelEngine.Time::get_timeScale()")();
}

void Time::set_timeScale(float value)
{
    KV_BINDING(void(float), "KavelEngine.Time::set_timeScale(System.Single)")(value);
}

int32_t Time::get_frameCount()
{
    return KV_BINDING(int32_t(), "KavelEngine.Time::get_frameCount()")();
}

float Time::get_realtimeSinceStartup()
{
    return KV_BINDING(float(), "KavelEngine.Time::get_realtimeSinceStartup()")();
}

int32_t Screen::get_width()
{
    return KV_BINDING(int32_t(), "KavelEngine.Screen::get_width()")();
}

int32_t Screen::get_height()
{
    return KV_BINDING(int32_t(), "KavelEngine.Screen::get_height()")();
}

float Screen::get_dpi()
{
    return KV_BINDING(float(), "KavelEngine.Screen::get_dpi()")();
}
} // namespace KavelEngine
