#include "ScriptAPI/Platform/PlatformRegistration.h"

#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Platform/TextAsset.h"
#include "ScriptAPI/Platform/Time.h"

// Members are registered in their order of declaration.
namespace KavelEngine
{
void Time::RegisterClass(srt::ClassBuilder<Time>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&Time::get_time>("get_time");
    c.method<&Time::get_deltaTime>("get_deltaTime");
    c.method<&Time::get_unscaledTime>("get_unscaledTime");
    c.method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime");
    c.method<&Time::get_timeScale>("get_timeScale");
    c.method<&Time::set_timeScale>("set_timeScale");
    c.method<&Time::get_frameCount>("get_frameCount");
    c.method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup");
}

void Screen::RegisterClass(srt::ClassBuilder<Screen>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&Screen::get_width>("get_width");
    c.method<&Screen::get_height>("get_height");
    c.method<&Screen::get_dpi>("get_dpi");
}

void QualitySettings::RegisterClass(srt::ClassBuilder<QualitySettings>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&QualitySettings::get_activeColorSpace>("get_activeColorSpace");
}

void SystemInfo::RegisterClass(srt::ClassBuilder<SystemInfo>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&SystemInfo::get_graphicsShaderLevel>("get_graphicsShaderLevel");
    c.method<&SystemInfo::get_supportsRenderTextures>("get_supportsRenderTextures");
    c.method<&SystemInfo::get_supportsImageEffects>("get_supportsImageEffects");
    c.method<&SystemInfo::get_supports3DTextures>("get_supports3DTextures");
    c.method<&SystemInfo::get_supportsComputeShaders>("get_supportsComputeShaders");
    c.method<&SystemInfo::SupportsRenderTextureFormat>("SupportsRenderTextureFormat");
}

void PreferencesWriteException::RegisterClass(srt::ClassBuilder<PreferencesWriteException>& c)
{
    c.extends<srt::Exception>();
    c.constructor<&PreferencesWriteException::ctor_message>();
}

void PlayerPrefs::RegisterClass(srt::ClassBuilder<PlayerPrefs>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&PlayerPrefs::TrySetInt>("TrySetInt");
    c.method<&PlayerPrefs::TrySetFloat>("TrySetFloat");
    c.method<&PlayerPrefs::TrySetSetString>("TrySetSetString");
    c.method<&PlayerPrefs::GetInt>("GetInt");
    c.method<&PlayerPrefs::GetFloat>("GetFloat");
    c.method<&PlayerPrefs::GetString>("GetString");
    c.method<&PlayerPrefs::Save>("Save");
    c.method<&PlayerPrefs::SetInt>("SetInt");
    c.method<&PlayerPrefs::SetFloat>("SetFloat");
    c.method<&PlayerPrefs::SetString>("SetString");
}

void TextAsset::RegisterClass(srt::ClassBuilder<TextAsset>& c)
{
    c.extends<Object>();
    c.method<&TextAsset::get_text>("get_text");
    c.method<&TextAsset::get_bytes>("get_bytes");
    c.virtual_method<&TextAsset::ToString_impl>("ToString");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterPlatformTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<Time>("KavelEngine", "Time");
    image.add<Screen>("KavelEngine", "Screen");
    image.add<QualitySettings>("KavelEngine", "QualitySettings");
    image.add<SystemInfo>("KavelEngine", "SystemInfo");
    image.add<PreferencesWriteException>("KavelEngine", "PreferencesWriteException");
    image.add<PlayerPrefs>("KavelEngine", "PlayerPrefs");
    image.add<TextAsset>("KavelEngine", "TextAsset");
    image.add_enum<ColorSpace>("KavelEngine", "ColorSpace",
                               [](srt::EnumBuilder<ColorSpace>& e)
                               {
                                   e.value("Gamma", ColorSpace::Gamma);
                                   e.value("Linear", ColorSpace::Linear);
                               });
    image.add_enum<RenderTextureFormat>("KavelEngine", "RenderTextureFormat",
                                        [](srt::EnumBuilder<RenderTextureFormat>&) {});
}
} // namespace kvapi
