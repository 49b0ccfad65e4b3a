#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace kvgame
{
struct MainGameController;
struct SaveData;

// The numbered save slots and the progress file under the persistent data
// path. Both files are written to a side file that replaces the old one
// only when the whole record is written, so a failed save keeps the
// previous game. A failed load writes a report with the load log.
struct SaveSlots : srt::Object
{
    KV_CLASS(SaveSlots);
    static constexpr int32_t kStreamBufferSize = 8192;
    // The progress file's switch: the unlock flags follow the best score.
    static constexpr int32_t kFirstFlagsVersion = 4;
    static inline int32_t bestScore = 0;

    static srt::String* slotPath(int32_t slot);
    static bool SlotExists(int32_t slot);
    static void deleteSlot(int32_t slot);
    static bool saveSlot(MainGameController* controller, int32_t slot);
    static void WriteSlot(MainGameController* controller, srt::BinaryWriter* writer);
    static bool loadSlot(MainGameController* controller, int32_t slot);
    static srt::FileStream* OpenSlot(int32_t slot);
    static SaveData* ReadSaveData(srt::BinaryReader* reader, int32_t version);
    static SaveData* ReadSlotPreview(int32_t slot);
    static void Log(srt::String* line);
    static void WriteErrorReport(srt::Exception* exception);

    static srt::String* GetProgressPath();
    static bool SaveProgress();
    static void LoadProgress();
    static int32_t GetBestScore();
    // The same file under the names the title screen's code gives it.
    static srt::String* recordPath() { return GetProgressPath(); }
    static bool saveRecord() { return SaveProgress(); }
    static void loadRecord() { LoadProgress(); }
    static int32_t loadHighScore() { return GetBestScore(); }
    // The progress record after its file is open: what SaveProgress writes
    // and LoadProgress reads.
    static void WriteProgress(srt::BinaryWriter* writer);
    static void ReadProgress(srt::BinaryReader* reader);
    // The unlock flags, read from the progress file when not yet known;
    // ten false flags when there is none.
    static srt::Array<bool>* GetKnownUnlockFlags();

    // The load log's lines, oldest first (the report's tail).
    static int32_t GetLogCount();
    static srt::String* GetLogLine(int32_t index);
};
} // namespace kvgame
