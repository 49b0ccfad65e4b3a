// The player process as Classes/main.cpp starts it, with one more script
// image: behaviours that print what the scripting API shows them each frame
// (one line each, on standard output) and one that quits. The process tests
// run it on data that places these behaviours.
#include "Classes/PlayerMain.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/Time.h"

#include <cstdio>
#include <iterator>

namespace
{
KavelEngine::KeyCode Key(const char* name)
{
    return static_cast<KavelEngine::KeyCode>(StringToKey(name));
}

// Quits in its third Update.
struct QuitOnThirdUpdate : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuitOnThirdUpdate);
    int32_t updates;

    void Update()
    {
        ++updates;
        std::printf("quit-probe update %d\n", updates);
        std::fflush(stdout);
        if (updates == 3)
            KavelEngine::Application::Quit();
    }
};
void QuitOnThirdUpdate::RegisterClass(srt::ClassBuilder<QuitOnThirdUpdate>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&QuitOnThirdUpdate::updates>("updates", srt::Private);
    c.method<&QuitOnThirdUpdate::Update>("Update", srt::Private);
}

// The keys "space" and "right" and the "Horizontal" axis: its raw reading
// through the scripting API and the smoothed value of its key axis.
struct KeyProbe : KavelEngine::MonoBehaviour
{
    KV_CLASS(KeyProbe);

    void Update()
    {
        using KavelEngine::Input;
        srt::String* horizontal = srt::StringNew("Horizontal");
        float smoothed = 0.0f;
        for (const InputAxis& axis : GetInputManager().GetAxes())
            if (axis.m_Name == "Horizontal" && axis.type == 0)
            {
                smoothed = axis.value;
                break;
            }
        std::printf("key-probe frame %d space %d %d right %d %d raw %g value %.4f\n",
                    KavelEngine::Time::get_frameCount(), Input::GetKey(Key("space")) ? 1 : 0,
                    Input::GetKeyDown(Key("space")) ? 1 : 0, Input::GetKey(Key("right")) ? 1 : 0,
                    Input::GetKeyDown(Key("right")) ? 1 : 0, Input::GetAxisRaw(horizontal), smoothed);
        std::fflush(stdout);
    }
};
void KeyProbe::RegisterClass(srt::ClassBuilder<KeyProbe>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&KeyProbe::Update>("Update", srt::Private);
}

// The published touches, the emulated mouse (position, the "Mouse X" axis
// that its movement drives, button 0) and the scripts' display list.
struct TouchProbe : KavelEngine::MonoBehaviour
{
    KV_CLASS(TouchProbe);

    void Update()
    {
        using KavelEngine::Input;
        const int32_t count = Input::get_touchCount();
        std::printf("touch-probe frame %d count %d", KavelEngine::Time::get_frameCount(), count);
        for (int32_t i = 0; i < count; ++i)
        {
            const KavelEngine::Touch touch = Input::GetTouch(i);
            std::printf(" touch %d phase %d at %g %g raw %g %g delta %g %g", touch.m_FingerId, touch.m_Phase,
                        touch.m_Position.x, touch.m_Position.y, touch.m_RawPosition.x, touch.m_RawPosition.y,
                        touch.m_PositionDelta.x, touch.m_PositionDelta.y);
        }
        const KavelEngine::Vector3 mouse = Input::get_mousePosition();
        srt::Array<KavelEngine::Display*>* displays = KavelEngine::Display::get_displays();
        srt::String* mouseX = srt::StringNew("Mouse X");
        std::printf(" mouse %g %g mouse-x %g button %d %d %d displays %d %d\n", mouse.x, mouse.y,
                    Input::GetAxisRaw(mouseX), Input::GetMouseButton(0) ? 1 : 0, Input::GetMouseButtonDown(0) ? 1 : 0,
                    Input::GetMouseButtonUp(0) ? 1 : 0, displays->Length(),
                    displays->Length() > 0 && displays->data()[0]->m_NativeDisplay.value != 0 ? 1 : 0);
        std::fflush(stdout);
    }
};
void TouchProbe::RegisterClass(srt::ClassBuilder<TouchProbe>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&TouchProbe::Update>("Update", srt::Private);
}

const srt::ImageRegistration kProbeImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<QuitOnThirdUpdate>("", "QuitOnThirdUpdate");
        image.add<KeyProbe>("", "KeyProbe");
        image.add<TouchProbe>("", "TouchProbe");
    },
};
} // namespace

int main(int argc, char** argv)
{
    AddPlayerScriptImage("PlayerProbes.dll", kProbeImage, std::size(kProbeImage));
    return KavelPlayerMain(argc, argv);
}
