#pragma once

// The GUI text read target's world: the text targets' classes and font, the
// text module and a 640 x 480 screen for the screen rectangles.
#include "Fuzz/TextMeshRead/TextMeshFuzz.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Text/TextRendering.h"

class GUITextFuzzScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

inline TextRenderingPrivate::Font& StartGUITextFuzzRuntime()
{
    static TextRenderingPrivate::Font& font = []() -> TextRenderingPrivate::Font&
    {
        TextRenderingPrivate::Font& made = StartTextMeshFuzzRuntime();
        SetScreenManagerFactory([]() -> ScreenManager* { return new GUITextFuzzScreen; });
        InitScreenManager();
        TextRenderingPrivate::TextRenderingModule::Create();
        return made;
    }();
    return font;
}
