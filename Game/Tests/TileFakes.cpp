#include "Game/Tests/TileFakes.h"

#include "Platform/ScriptRuntime/Registration.h"

namespace game_test
{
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

bool StartTileTestEngine()
{
    if (!StartCharacterTestEngine())
        return false;
    static const bool registered = (RegisterTileFakes(), true);
    return registered;
}
} // namespace game_test
