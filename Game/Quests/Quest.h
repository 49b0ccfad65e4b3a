#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace kvgame
{
// A player's goal. Scaffolding for the map's quest list; the quest issue
// ("The player's goals") completes it.
struct Quest : srt::Object
{
    KV_CLASS(Quest);
};
} // namespace kvgame
