/*
 * Supplies the engine state and the routine runner that the tile tests share. StartTileTestEngine
 * has to succeed before GiveClosedFog is used, and the map given to it must already have its width
 * and height.
 */
#include "Game/Tests/TileFakes.h"

#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/YieldInstructions.h"

namespace game_test
{
TileEngine g_Tiles;

namespace
{
// The wrapper is made alive first, so the engine has nothing to add.
void TileFakeCreateScriptableObject(ScriptingObject*) {}

void RegisterTileFakes()
{
    srt::RegisterInternalCall("KavelEngine.ScriptableObject::Internal_CreateScriptableObject",
                              &TileFakeCreateScriptableObject);
}
} // namespace

void GiveClosedFog(kvgame::WorldMap* map)
{
    auto* fog = NewAlive<kvgame::FogOfWar>();
    fog->worldMap = map;
    fog->cells = srt::Array<kvgame::FogCell*>::New(static_cast<intptr_t>(map->width) * map->height);
    for (intptr_t i = 0; i < fog->cells->Length(); ++i)
    {
        auto* cell = NewAlive<kvgame::FogCell>();
        cell->pieces = srt::Array<KavelEngine::GameObject*>::New(5);
        for (int32_t p = 0; p < 5; ++p)
        {
            (*cell->pieces)[p] = NewAlive<KavelEngine::GameObject>();
            g_Engine.active[(*cell->pieces)[p]] = p == 0;
        }
        (*fog->cells)[i] = cell;
    }
    map->fog = fog;
}

bool StartTileTestEngine()
{
    if (!StartCharacterTestEngine())
        return false;
    // The static initialiser registers once per process, while g_Tiles is reset on every
    // successful start.
    static const bool registered = (RegisterTileFakes(), true);
    g_Tiles = TileEngine{};
    return registered;
}

std::vector<std::string> RunRoutine(srt::Object* routine)
{
    std::vector<std::string> waits;
    auto* steps = static_cast<srt::ScriptIterator*>(routine);
    // The count is tested before MoveNext, so an endless routine stops after 100 steps. No time
    // passes here: a wait is noted, not waited for.
    for (int i = 0; i < 100 && steps->MoveNext(); ++i)
    {
        srt::Object* wait = steps->get_Current();
        // Seconds are cut to three characters, not rounded: 0.3 prints as 0.300000 and gives
        // "0.3", while 0.25 gives "0.2".
        if (wait == nullptr)
            waits.push_back("frame");
        else if (srt::ObjectIsInstanceOf(wait, srt::ClassOf<KavelEngine::WaitForSeconds>()))
            waits.push_back(std::to_string(static_cast<KavelEngine::WaitForSeconds*>(wait)->m_Duration).substr(0, 3));
        else
            waits.push_back("handle");
    }
    return waits;
}
} // namespace game_test
