#pragma once

// The engine-side script classes that the GUI pass calls by name, as the
// test executable's "KavelEngine.dll" holds them. Test code only.

#include "Platform/ScriptRuntime/Registration.h"

#include <functional>
#include <string>
#include <vector>

namespace imgui_test
{
// "BeginGUI 0 <id> <layout>", "EndGUI <layout>", "MakeMasterEventCurrent <d>",
// "EndGUIFromException", "SetMouseMoved" in call order.
std::vector<std::string>& EngineCalls();
// What EndGUIFromException answers (and does first).
std::function<bool()>& EndGUIFromExceptionAnswer();
// What GetGUITargetAttrValue answers for a class name; it may raise.
std::function<int32_t(const std::string&)>& TargetDisplaysAnswer();

void RegisterIMGUIEngineClasses(srt::ImageBuilder& image);
} // namespace imgui_test
