#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

namespace kvgame
{
struct ToastPanel;

// The game scene's notification banner (its one toast panel), or none.
ToastPanel* FindToastPanel();
// The current language's text of a fixed term.
srt::String* GoalTerm(const char* key);
} // namespace kvgame
