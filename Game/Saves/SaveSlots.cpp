/*
 * Keeps numbered games and one progress file in the persistent data folder. Saving runs through
 * SlotsWriteReplacing, which fills a side file and then moves it over the old one; loading opens
 * the file, reads a version and passes it to the record readers. The read order must match the
 * write order exactly, since the files hold values without names or lengths at this level. Most
 * failures are caught and logged here and reach the caller as false or as unchanged state, while
 * OpenSlot, ReadSlotPreview and WriteErrorReport let them through. The best score and the unlock
 * flags are shared state that outlives a single call.
 */
#include "Game/Saves/SaveSlots.h"

#include "Game/Characters/Character.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Saves/SaveData.h"
#include "Game/Tiles/GameLog.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Time.h"

#include <string>

namespace kvgame
{
namespace
{
using KavelEngine::Debug;

// The length of a newly made flag array. The progress file stores no count, so this length also
// decides how many flags are written and read back.
constexpr int32_t kUnlockFlagCount = 10;

// Null when the platform gives no data folder: the files would otherwise
// land at the root of the file system. Nothing exists there, and writing
// fails like any other write.
srt::String* SlotsDataPath(const char* format, srt::Object* argument)
{
    // With the folder "/data" and slot 2, the format "{0}/slot{1}.save" gives "/data/slot2.save".
    srt::String* folder = KavelEngine::Application::get_persistentDataPath();
    if (folder == nullptr || folder->length == 0)
        return nullptr;
    return srt::StringOps::Format(srt::StringNew(format), folder, argument);
}

// Turns the null of SlotsDataPath into an IOException, so a missing folder takes the same catch
// blocks as a failed write.
srt::String* SlotsRequirePath(srt::String* path)
{
    if (path == nullptr)
        srt::Raise("System.IO", "IOException", "There is no folder for saved games");
    return path;
}

// The side file lies next to its target: "/data/slot2.save" is first written as
// "/data/slot2.save.tmp". The final move therefore stays inside one folder.
srt::String* SlotsSidePath(srt::String* path)
{
    return srt::StringOps::Concat(SlotsRequirePath(path), srt::StringNew(".tmp"));
}

// The caller owns the open stream and has to close it. When the open itself raises, the caller's
// pointer is still null, which SlotsClose accepts.
srt::FileStream* SlotsOpen(srt::String* path, srt::FileMode mode, srt::FileAccess access, srt::FileShare share)
{
    auto* stream = kvapi::NewObject<srt::FileStream>();
    stream->ctor_buffer(path, mode, access, share, SaveSlots::kStreamBufferSize);
    return stream;
}

srt::BinaryWriter* SlotsWriter(srt::Stream* stream)
{
    auto* writer = kvapi::NewObject<srt::BinaryWriter>();
    writer->ctor(stream);
    return writer;
}

srt::BinaryReader* SlotsReader(srt::Stream* stream)
{
    auto* reader = kvapi::NewObject<srt::BinaryReader>();
    reader->ctor(stream);
    return reader;
}

// Accepts null so that clean-up code can call it without knowing whether the file was ever opened.
void SlotsClose(srt::Stream* stream)
{
    if (stream != nullptr)
        stream->Close();
}

// The error and the exception as the class library prints it, with a
// context. A log that fails itself has nowhere to go: the caller's clean-up
// and its answer come first.
void SlotsLogFailure(const char* text, srt::Exception* exception, KavelEngine::Object* context)
{
    try
    {
        Debug::LogError(srt::StringNew(text));
        Debug::LogException(exception, context);
    }
    catch (...)
    {
    }
}

// Works only inside a catch block, because it converts the exception being handled at that moment.
srt::Exception* SlotsCaught()
{
    return static_cast<srt::Exception*>(srt::CurrentExceptionToManaged());
}

srt::Array<bool>* SlotsNewFlags()
{
    return kvapi::NewArray<bool>(kUnlockFlagCount);
}

// Writes a whole file through a side file: the old file is replaced only
// after every byte is written and the side file is closed. On failure the
// side file goes and the old file stays. True when the file was replaced.
template <class Body>
bool SlotsWriteReplacing(srt::String* path, const char* failureText, KavelEngine::Object* context, Body body)
{
    // These two tell the catch block how far the write came: a null side means there is no side
    // file to delete, and a null stream means there is nothing to close.
    srt::String* side = nullptr;
    srt::FileStream* stream = nullptr;
    bool success = false;
    try
    {
        side = SlotsSidePath(path);
        stream = SlotsOpen(side, srt::FileMode::Create, srt::FileAccess::ReadWrite, srt::FileShare::None);
        srt::BinaryWriter* writer = SlotsWriter(stream);
        body(writer);
        // Pushes what the writer holds down to the stream before the stream is closed.
        writer->Flush();
        srt::FileStream* done = stream;
        // Cleared before Close, so a Close that raises is not followed by a second one in the
        // catch block.
        stream = nullptr;
        done->Close();
        // The true allows the existing file to be replaced. The move must come after the close,
        // which writes out the last buffered bytes and releases a file that was opened without
        // sharing.
        srt::File::Move(side, path, true);
        success = true;
    }
    catch (...)
    {
        // Taken before the clean-up below, whose nested catch blocks handle exceptions of their
        // own. This first error is the one logged with failureText.
        srt::Exception* exception = SlotsCaught();
        try
        {
            SlotsClose(stream);
        }
        catch (...)
        {
            // The write already failed; its own error is the one reported.
        }
        try
        {
            if (side != nullptr)
                srt::File::Delete(side);
        }
        catch (...)
        {
            SlotsLogFailure("The side file could not be removed.", SlotsCaught(), context);
        }
        SlotsLogFailure(failureText, exception, context);
    }
    return success;
}
} // namespace

srt::String* SaveSlots::slotPath(int32_t slot)
{
    return SlotsDataPath("{0}/slot{1}.save", srt::Box(slot));
}

bool SaveSlots::SlotExists(int32_t slot)
{
    return srt::File::Exists(slotPath(slot));
}

// No exception leaves this method and no result is given, so a caller that needs to know must ask
// SlotExists afterwards.
void SaveSlots::deleteSlot(int32_t slot)
{
    try
    {
        srt::String* path = slotPath(slot);
        if (srt::File::Exists(path))
            srt::File::Delete(path);
    }
    catch (...)
    {
        SlotsLogFailure("The save slot could not be deleted.", SlotsCaught(), nullptr);
    }
}

// Progress is saved first and its result is dropped, so a progress file that cannot be written
// does not stop the game from being saved. The return value speaks for the slot file alone.
bool SaveSlots::saveSlot(MainGameController* controller, int32_t slot)
{
    const float t0 = KavelEngine::Time::get_realtimeSinceStartup();
    // A world that has no player yet has no game to keep: the slot stays
    // as it was.
    if (controller != nullptr && kvapi::Ref<Character>(controller->GetPlayerCharacter()) == nullptr)
    {
        Debug::LogWarning(srt::StringNew("There is no player to save; the slot is left as it was."));
        return false;
    }
    (void)SaveProgress();
    srt::String* path = slotPath(slot);
    Debug::Log(srt::StringOps::Concat(srt::StringNew("Saving the game to "), path));
    const bool success = SlotsWriteReplacing(path, "The game could not be saved.", controller,
                                             [&](srt::BinaryWriter* writer)
                                             {
                                                 // The version goes first because the later readers
                                                 // need it. It is an int16_t and so takes two bytes,
                                                 // which loadSlot and ReadSlotPreview take back with
                                                 // ReadInt16; a wider type here would shift
                                                 // everything behind it.
                                                 writer->Write(SaveData::kSaveVersion);
                                                 // The record precedes the world state, which lets
                                                 // ReadSlotPreview stop after it and leave the world
                                                 // unread.
                                                 WriteSlot(controller, writer);
                                                 srt::Checked(controller)->WriteState(writer);
                                             });
    // Seconds to milliseconds: 0.25 s is logged as 250. The time includes the progress file.
    const float elapsed = (KavelEngine::Time::get_realtimeSinceStartup() - t0) * 1000.0f;
    Debug::Log(srt::StringOps::Format(srt::StringNew("Saved in {0} ms"), srt::Box(elapsed)));
    return success;
}

void SaveSlots::WriteSlot(MainGameController* controller, srt::BinaryWriter* writer)
{
    auto* data = kvapi::NewObject<SaveData>();
    data->Capture(controller);
    data->Write(writer);
}

// False means either that the slot has no file, which is not logged as an error, or that reading
// failed. No read error is thrown on to the caller.
bool SaveSlots::loadSlot(MainGameController* controller, int32_t slot)
{
    const float t0 = KavelEngine::Time::get_realtimeSinceStartup();
    // Emptied first, so that an error report holds the lines of this load and none from an earlier
    // one.
    GameLog::Clear();
    bool success = false;
    if (srt::File::Exists(slotPath(slot)))
    {
        srt::FileStream* stream = nullptr;
        try
        {
            stream = OpenSlot(slot);
            srt::BinaryReader* reader = SlotsReader(stream);
            const int32_t version = reader->ReadInt16();
            SaveData* data = ReadSaveData(reader, version);
            srt::Checked(controller)->ReadState(reader, version);
            // Copied after ReadState, so the record's values are the ones that stand for these
            // five counters, whatever ReadState did to them.
            controller->scoreCollected = data->ScoreCollected;
            controller->goldCollected = data->GoldCollected;
            controller->eventCountA = data->EventCountA;
            controller->eventCountB = data->EventCountB;
            controller->eventCountC = data->EventCountC;
            success = true;
        }
        catch (...)
        {
            srt::Exception* exception = SlotsCaught();
            SlotsLogFailure("The saved game could not be loaded.", exception, controller);
            try
            {
                // The report has its own try block: a failure while writing it is logged and the
                // stream is still closed below.
                WriteErrorReport(exception);
            }
            catch (...)
            {
                SlotsLogFailure("The load report could not be written.", SlotsCaught(), controller);
            }
        }
        try
        {
            // Reached after success and after failure alike. A close that fails is logged but does
            // not change the answer, since the data has been read by then.
            SlotsClose(stream);
        }
        catch (...)
        {
            SlotsLogFailure("The saved game could not be closed.", SlotsCaught(), controller);
        }
    }
    const float elapsed = KavelEngine::Time::get_realtimeSinceStartup() - t0;
    Debug::Log(srt::StringOps::Format(srt::StringNew("Loaded in {0} s"), srt::Box(elapsed)));
    return success;
}

// The caller must close the stream. FileMode::Open raises when the file is missing, and
// FileShare::None refuses a second open while this one lasts.
srt::FileStream* SaveSlots::OpenSlot(int32_t slot)
{
    srt::String* path = slotPath(slot);
    Debug::Log(srt::StringOps::Concat(srt::StringNew("Opening the saved game "), path));
    return SlotsOpen(path, srt::FileMode::Open, srt::FileAccess::ReadWrite, srt::FileShare::None);
}

// The reader must stand right behind the version, which the caller has already taken. Afterwards
// it stands at the world state.
SaveData* SaveSlots::ReadSaveData(srt::BinaryReader* reader, int32_t version)
{
    auto* data = kvapi::NewObject<SaveData>();
    data->Read(reader, version);
    return data;
}

// Errors reach the caller, but the file is closed on every road.
SaveData* SaveSlots::ReadSlotPreview(int32_t slot)
{
    // Opened outside the try block: if this raises, there is no stream to close.
    srt::FileStream* stream = OpenSlot(slot);
    SaveData* data = nullptr;
    try
    {
        srt::BinaryReader* reader = SlotsReader(stream);
        const int32_t version = reader->ReadInt16();
        data = ReadSaveData(reader, version);
        // Closing the reader closes the stream beneath it too.
        reader->Close();
    }
    catch (...)
    {
        stream->Close();
        throw;
    }
    return data;
}

// A null line is kept as an empty one.
void SaveSlots::Log(srt::String* line)
{
    GameLog::Append(line != nullptr ? srt::StringToUTF8(line) : std::string());
}

int32_t SaveSlots::GetLogCount()
{
    return static_cast<int32_t>(GameLog::Count());
}

// With three lines, 0 to 2 are valid and 3 or -1 raises. The copy into std::string supplies the
// terminated text that c_str hands on.
srt::String* SaveSlots::GetLogLine(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= GameLog::Count())
        srt::RaiseArgumentOutOfRange("index");
    return srt::StringNew(std::string(GameLog::Line(static_cast<size_t>(index))).c_str());
}

// Writes the time, the exception text and then the load log, one entry to a line. The random part
// of the name keeps a new report from replacing an older one. Errors are passed on after the
// writer is closed.
void SaveSlots::WriteErrorReport(srt::Exception* exception)
{
    srt::String* path = SlotsRequirePath(SlotsDataPath("{0}/load-error-{1}.txt", srt::Path::GetRandomFileName()));
    auto* writer = kvapi::NewObject<srt::StreamWriter>();
    writer->ctor_path(path);
    try
    {
        writer->WriteLine(srt::DateTime::get_Now().ToString_impl());
        writer->WriteLine(exception != nullptr ? srt::ObjectToString(exception) : srt::StringNew(""));
        for (size_t i = 0; i < GameLog::Count(); ++i)
            writer->WriteLine(srt::StringNew(std::string(GameLog::Line(i)).c_str()));
    }
    catch (...)
    {
        writer->Close();
        throw;
    }
    writer->Close();
}

srt::String* SaveSlots::GetProgressPath()
{
    return SlotsDataPath("{0}/progress.save", nullptr);
}

bool SaveSlots::SaveProgress()
{
    return SlotsWriteReplacing(GetProgressPath(), "The progress could not be saved.", nullptr,
                               [](srt::BinaryWriter* writer) { WriteProgress(writer); });
}

// Layout: two bytes of version, four of best score, then one byte for each flag, so ten flags make
// a file of 16 bytes.
void SaveSlots::WriteProgress(srt::BinaryWriter* writer)
{
    srt::Checked(writer)->Write(SaveData::kSaveVersion);
    writer->Write(bestScore);
    srt::Array<bool>* flags = GameSettings::GetUnlockFlags();
    if (flags == nullptr)
    {
        // The new array is handed to GameSettings as well, so the flags in memory match the ones
        // being written.
        flags = SlotsNewFlags();
        GameSettings::SetUnlockFlags(flags);
    }
    for (intptr_t i = 0; i < flags->Length(); ++i)
        writer->Write((*flags)[i]);
}

// A version 3 file ends after the best score and leaves the flags untouched; from version 4 on the
// flags follow.
void SaveSlots::ReadProgress(srt::BinaryReader* reader)
{
    const int32_t version = srt::Checked(reader)->ReadInt16();
    bestScore = reader->ReadInt32();
    if (version < kFirstFlagsVersion)
        return;
    srt::Array<bool>* flags = GameSettings::GetUnlockFlags();
    if (flags == nullptr)
    {
        flags = SlotsNewFlags();
        GameSettings::SetUnlockFlags(flags);
    }
    // The array's present length sets how many bytes are read. If the file ends sooner,
    // ReadBoolean raises, and the best score and the flags read so far remain set.
    for (intptr_t i = 0; i < flags->Length(); ++i)
        (*flags)[i] = reader->ReadBoolean();
}

// With no file, the best score and the flags stay as they are. Read errors are logged here, so
// callers see old or partly updated values and no exception.
void SaveSlots::LoadProgress()
{
    srt::String* path = GetProgressPath();
    if (!srt::File::Exists(path))
        return;
    srt::FileStream* stream = nullptr;
    try
    {
        stream = SlotsOpen(path, srt::FileMode::Open, srt::FileAccess::Read, srt::FileShare::Read);
        ReadProgress(SlotsReader(stream));
    }
    catch (...)
    {
        SlotsLogFailure("The progress could not be read.", SlotsCaught(), nullptr);
    }
    try
    {
        SlotsClose(stream);
    }
    catch (...)
    {
        SlotsLogFailure("The progress file could not be closed.", SlotsCaught(), nullptr);
    }
}

// Reads the file anew on each call and so replaces the value in memory; a raised best score must
// be saved before this is called. Without a readable file the value in memory is returned, which
// starts at 0.
int32_t SaveSlots::GetBestScore()
{
    LoadProgress();
    return bestScore;
}

srt::Array<bool>* SaveSlots::GetKnownUnlockFlags()
{
    if (GameSettings::GetUnlockFlags() == nullptr)
        LoadProgress();
    // Asked again because loading may leave the flags unset, as with no file, an unreadable one or
    // a version below 4.
    if (GameSettings::GetUnlockFlags() == nullptr)
        GameSettings::SetUnlockFlags(SlotsNewFlags());
    return GameSettings::GetUnlockFlags();
}
} // namespace kvgame
