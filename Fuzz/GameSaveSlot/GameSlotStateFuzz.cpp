// Input: a whole slot file, read as a load reads it: the version, the
// opening record and the controller's record with the world's two passes,
// into a game of two 4 x 4 maps. The game is made once and made again every
// 200 inputs, so that inputs also meet what earlier ones left. Every input
// ends with the read done or a script exception caught, as the slot loader
// catches it.
#include "Fuzz/GameSaveSlot/SlotStateWorld.h"

#include <cstdlib>

namespace
{
kvgame::MainGameController* g_SlotStateGame = nullptr;
int g_SlotStateRuns = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!slot_state_fuzz::Start())
        return 0;
    if (g_SlotStateGame == nullptr || ++g_SlotStateRuns % 200 == 0)
        g_SlotStateGame = slot_state_fuzz::NewGame(false);
    kvgame::MainGameController::s_Instance = g_SlotStateGame;
    save_slot_fuzz::MemoryFile input(data, size);
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = save_slot_fuzz::NewReader(stream);
    try
    {
        const int32_t version = reader->ReadInt16();
        (void)kvgame::SaveSlots::ReadSaveData(reader, version);
        g_SlotStateGame->ReadState(reader, version);
    }
    catch (const srt::ScriptException&)
    {
        // The loader's own road: the error is reported and the game left.
    }
    stream->Close();
    return 0;
}
