#pragma once

// Fake input bindings for the toolkit's tests and benchmarks: the mouse,
// touches, axes, buttons, the cursor lock and unscaled time, as set here.
#include "ScriptAPI/Platform/Input.h"
#include "UIToolkit/EventSystem/EventData.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace uitest
{
// What the fake input reports this frame.
struct FakeInput
{
    float mouse[2] = {0, 0};
    float scroll[2] = {0, 0};
    std::set<int32_t> down, up, held; // mouse buttons
    int32_t lockState = 0;
    bool mousePresent = true;
    bool touchSupported = false;
    std::vector<KavelEngine::Touch> touches;
    std::map<std::string, float> axes;
    std::set<std::string> buttonsDown;
    float time = 0.0f;

    void NextFrame()
    {
        down.clear();
        up.clear();
        buttonsDown.clear();
    }
};
extern FakeInput g_In;

// Registers the bindings once.
void RegisterFakeInput();

// A touch of the finger at (x, y) in the phase (0 began, 1 moved, 3 ended,
// 4 cancelled); type 1 is an indirect touch.
KavelEngine::Touch MakeTouch(int32_t finger, float x, float y, int32_t phase, int32_t type = 0);

// A kept pointer record of the button, for handlers called directly.
KavelEngine::EventSystems::PointerEventData* UiPointer(KavelEngine::EventSystems::EventSystem* system,
                                                       KavelEngine::EventSystems::InputButton button);
} // namespace uitest
