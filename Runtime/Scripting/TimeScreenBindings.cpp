// The engine side of the small static classes scripts read the frame clock,
// the colour space, text assets, the screen and the graphics capabilities
// through. Player preferences register from the platform layer that keeps them.
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// ---- KavelEngine.Cursor ----

int32_t Cursor_get_lockState()
{
    // The engine's lock state goes out as a plain number, so its values must stay in step with the
    // script side's enumeration.
    return GetScreenManager().GetCursorLockState();
}

// ---- KavelEngine.QualitySettings ----

int32_t QualitySettings_get_activeColorSpace()
{
    // Comes from a free function and is asked again on each call; nothing is cached here.
    return GetActiveColorSpace();
}

// ---- KavelEngine.Screen ----

int32_t Screen_get_width()
{
    return GetScreenManager().GetWidth();
}
int32_t Screen_get_height()
{
    return GetScreenManager().GetHeight();
}
float Screen_get_dpi()
{
    return GetScreenManager().GetDPI();
}

// ---- KavelEngine.SystemInfo ----

int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}
bool SystemInfo_get_supportsRenderTextures()
{
    return GetGraphicsCaps().hasRenderTextures;
}
bool SystemInfo_get_supportsImageEffects()
{
    // Render textures alone are not enough: the non-power-of-two level must be above 0 as well. A
    // device with render textures but level 0 answers false.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderTextures && caps.renderTextureNpotLevel > 0;
}
bool SystemInfo_get_supports3DTextures()
{
    return GetGraphicsCaps().has3DTextures;
}
bool SystemInfo_get_supportsComputeShaders()
{
    return GetGraphicsCaps().hasComputeShaders;
}
// Any format outside the table is refused, negative ones too: the number
// comes from script code and indexes the capability table.
bool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    // The check must come before the table lookup below. The highest accepted number is
    // kRTFormatCount - 1; both -1 and kRTFormatCount itself raise.
    if (format < 0 || format >= kRTFormatCount)
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without render textures the answer is false whatever the table says. An invalid number
    // raises even then, since the range check has already run.
    return caps.hasRenderTextures && caps.renderTextureFormatSupported[format];
}

// ---- KavelEngine.TextAsset ----

// Script code only hands text-asset wrappers here.
const TextAsset& TextAssetBindingArg(ScriptingObjectPtr wrapper)
{
    // The reference needs a live object, hence the raising lookup. No class ID is checked, so a
    // new caller must keep to text assets.
    return static_cast<const TextAsset&>(*GetEngineObjectOrRaise(wrapper));
}

// The text ends at the first zero byte, as any C string handed to scripts.
ScriptingObjectPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    // Passing c_str() drops the stored length. Content of the five bytes 'a', 'b', 0, 'c', 'd'
    // reads as "ab" here, while get_bytes returns all five.
    return ScriptingStringNew(TextAssetBindingArg(self).GetScript().c_str());
}

// A fresh copy each call, so scripts cannot change the asset through it.
ScriptingObjectPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    // The same content that get_text reads, but sized by the string's own length, so zero bytes
    // and whatever follows them are kept.
    const std::string& bytes = TextAssetBindingArg(self).GetScript();
    ScriptingClassPtr byteClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
    // The element size of 1 matches System.Byte, which makes the element count equal to the byte
    // count.
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, static_cast<intptr_t>(bytes.size()));
    // An empty asset returns an array of length 0, not null, and skips the copy because there is
    // no element 0 to address. A null array is returned without being touched.
    if (array != nullptr && !bytes.empty())
        std::memcpy(ScriptingArrayGetElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

// ---- KavelEngine.Time ----

float Time_get_time()
{
    // Narrowed to float for scripts, which costs precision as the clock grows: from 16384 seconds
    // on, neighbouring floats are about 0.002 seconds apart.
    return static_cast<float>(GetTimeManager().GetCurTime());
}
float Time_get_deltaTime()
{
    // Taken from the manager directly. Subtracting two results of get_time would carry the
    // rounding of both.
    return GetTimeManager().GetDeltaTime();
}
float Time_get_unscaledTime()
{
    return static_cast<float>(GetTimeManager().GetUnscaledTime());
}
float Time_get_unscaledDeltaTime()
{
    // Asked from the manager as its own value, not worked out by dividing deltaTime by the time
    // scale, which would fail at a scale of 0.
    return static_cast<float>(GetTimeManager().GetUnscaledDeltaTime());
}
float Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}
// The manager refuses values outside 0..100 (NaN too) with a logged error.
void Time_set_timeScale(float value)
{
    // By that rule 0 and 100 are accepted, while -1 and 100.5 are refused. No exception is raised
    // from here, so a script can only tell by reading timeScale back.
    GetTimeManager().SetTimeScale(value);
}
int32_t Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}
float Time_get_realtimeSinceStartup()
{
    // Narrowed like the other clocks, so it suits short intervals better the earlier they are
    // measured.
    return static_cast<float>(GetTimeManager().GetRealtime());
}
} // namespace

// Each script class has its own register function, which must run before scripts call into that
// class. The strings are matched by name, so a rename has to be made on the script side too.
void RegisterCursorBindings()
{
    RegisterInternalCall("KavelEngine.Cursor::get_lockState", &Cursor_get_lockState);
}

void RegisterQualitySettingsBindings()
{
    RegisterInternalCall("KavelEngine.QualitySettings::get_activeColorSpace", &QualitySettings_get_activeColorSpace);
}

void RegisterScreenBindings()
{
    RegisterInternalCall("KavelEngine.Screen::get_width", &Screen_get_width);
    RegisterInternalCall("KavelEngine.Screen::get_height", &Screen_get_height);
    RegisterInternalCall("KavelEngine.Screen::get_dpi", &Screen_get_dpi);
}

// These entries all read the graphics capabilities. Only SupportsRenderTextureFormat takes an
// argument and can raise.
void RegisterSystemInfoBindings()
{
    RegisterInternalCall("KavelEngine.SystemInfo::get_graphicsShaderLevel", &SystemInfo_get_graphicsShaderLevel);
    RegisterInternalCall("KavelEngine.SystemInfo::get_supportsRenderTextures", &SystemInfo_get_supportsRenderTextures);
    RegisterInternalCall("KavelEngine.SystemInfo::get_supportsImageEffects", &SystemInfo_get_supportsImageEffects);
    RegisterInternalCall("KavelEngine.SystemInfo::get_supports3DTextures", &SystemInfo_get_supports3DTextures);
    RegisterInternalCall("KavelEngine.SystemInfo::get_supportsComputeShaders", &SystemInfo_get_supportsComputeShaders);
    RegisterInternalCall("KavelEngine.SystemInfo::SupportsRenderTextureFormat",
                         &SystemInfo_SupportsRenderTextureFormat);
}

void RegisterTextAssetBindings()
{
    RegisterInternalCall("KavelEngine.TextAsset::get_text", &TextAsset_get_text);
    RegisterInternalCall("KavelEngine.TextAsset::get_bytes", &TextAsset_get_bytes);
}

// set_timeScale is the one entry here that changes engine state; the others only read the time
// manager.
void RegisterTimeBindings()
{
    RegisterInternalCall("KavelEngine.Time::get_time", &Time_get_time);
    RegisterInternalCall("KavelEngine.Time::get_deltaTime", &Time_get_deltaTime);
    RegisterInternalCall("KavelEngine.Time::get_unscaledTime", &Time_get_unscaledTime);
    RegisterInternalCall("KavelEngine.Time::get_unscaledDeltaTime", &Time_get_unscaledDeltaTime);
    RegisterInternalCall("KavelEngine.Time::get_timeScale", &Time_get_timeScale);
    RegisterInternalCall("KavelEngine.Time::set_timeScale", &Time_set_timeScale);
    RegisterInternalCall("KavelEngine.Time::get_frameCount", &Time_get_frameCount);
    RegisterInternalCall("KavelEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup);
}
