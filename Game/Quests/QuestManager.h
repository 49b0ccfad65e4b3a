#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// The player's quests. Scaffolding: the save passes the controller calls;
// the quest issue ("The player's goals") completes them.
struct QuestManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuestManager);
    void Save(srt::BinaryWriter*) {}                  // completed by the quest issue
    void SaveLate(srt::BinaryWriter*) {}              // completed by the quest issue
    void Load(srt::BinaryReader*, int32_t, int32_t) {} // completed by the quest issue
    void LoadLate(srt::BinaryReader*, int32_t) {}     // completed by the quest issue
};

// The numbered hints. Scaffolding; the quest issue completes it.
struct HintManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(HintManager);
    void Save(srt::BinaryWriter*) {}         // completed by the quest issue
    void Load(srt::BinaryReader*, int32_t) {} // completed by the quest issue
};
} // namespace kvgame
