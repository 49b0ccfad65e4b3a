#include "Game/Tests/TileFakes.h"

#include "Platform/ScriptRuntime/Registration.h"

namespace game_test
{
TileEngine g_Tiles;

namespace
{
void TileFakeSetRendererEnabled(ScriptingObject* renderer, bool value)
{
    g_Tiles.rendererEnabled[renderer] = value;
}

// The wrapper is made alive first, so the engine has nothing to add.
void TileFakeCreateScriptableObject(ScriptingObject*) {}

void RegisterTileFakes()
{
    srt::RegisterInternalCall("KavelEngine.ScriptableObject::Internal_CreateScriptableObject",
                              &TileFakeCreateScriptableObject);
    srt::RegisterInternalCall("KavelEngine.Renderer::set_enabled", &TileFakeSetRendererEnabled);
}
} // namespace

bool StartTileTestEngine()
{
    if (!StartCharacterTestEngine())
        return false;
    static const bool registered = (RegisterTileFakes(), true);
    g_Tiles = TileEngine{};
    return registered;
}
} // namespace game_test
