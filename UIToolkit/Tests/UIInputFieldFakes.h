#pragma once

// Fakes for the input field's tests: the platform code, the IME
// composition, the on-screen keyboard, the GUI key-event queue and the copy
// buffer, each as set here.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace uitest
{
// One queued GUI event.
struct FakeGuiEvent
{
    int32_t type = 4; // key down
    int32_t modifiers = 0;
    char16_t character = 0;
    int32_t keyCode = 0;
    std::string commandName;
};

// The keyboard the field opened last.
struct FakeKeyboard
{
    bool open = false; // a handle exists and is not destroyed
    std::u16string text;
    bool active = false;
    bool done = false;
    bool canceled = false;
    uint32_t keyboardType = 0, autocorrection = 0, multiline = 0, secure = 0;
    int32_t opened = 0;
    std::vector<std::u16string> writes; // every text the field wrote into it
};

struct FakeFieldInput
{
    int32_t platform = 8;
    std::u16string composition;
    std::vector<int32_t> imeModes;
    float compositionCursor[2] = {0, 0};
    bool hideInput = false;
    FakeKeyboard keyboard;
    std::deque<FakeGuiEvent> queue;
    std::u16string copyBuffer;
};
FakeFieldInput& FieldIn();

// Registers the bindings once and clears the state (platform 8).
void StartUiInputFieldFakes();

// A key press with its character.
FakeGuiEvent KeyEvent(int32_t keyCode, char16_t character = 0, int32_t modifiers = 0);
} // namespace uitest
