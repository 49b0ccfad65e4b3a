/*
 * Hands items to the player and builds timed waits for the routines of places, which yield
 * whatever non-null object they get back.
 */
#include "Game/World/PlaceSupport.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/HudParts.h"
#include "Game/Util/NamedCalls.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/YieldInstructions.h"

namespace kvgame
{
srt::Object* GiveLootToPlayer(KavelEngine::MonoBehaviour* owner, Item* item)
{
    // A place that holds no reward (one just built, say) hands over nothing;
    // the presenter would fail on it and the place's turn would never end.
    if (KavelEngine::Ref<Item>(item) == nullptr)
        return nullptr;
    MainGameController* game = MainGameController::GetInstance();
    LootPresenter* presenter = game != nullptr ? game->GetLootPresenter() : nullptr;
    // The presenter's method is looked up by name and parameter count before it is called, so a
    // presenter lacking it leads to the direct hand-over below.
    const bool presents = KavelEngine::Ref<LootPresenter>(presenter) != nullptr &&
                          srt::ClassGetMethodByName(presenter->klass, "GiveLoot", 2, srt::kLookupInstanceOnly) != nullptr;
    if (!presents)
    {
        if (Character* player = game != nullptr ? game->GetPlayerCharacter() : nullptr;
            KavelEngine::Ref<Character>(player) != nullptr)
            player->ReceiveItem(item);
        // Null tells the caller that there is nothing to wait for.
        return nullptr;
    }
    srt::Object* source = nullptr;
    void* args[] = {item, source};
    srt::Object* routine = CallByName(presenter, "GiveLoot", args, 2);
    // A coroutine that is already running is returned as it is, since starting it again would be
    // wrong. Otherwise owner runs the routine, so owner must be valid.
    if (routine == nullptr || srt::ObjectIsInstanceOf(routine, srt::ClassOf<KavelEngine::Coroutine>()))
        return routine;
    return owner->StartCoroutine(routine);
}

srt::Object* SecondsWait(float seconds)
{
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(seconds);
    return wait;
}
} // namespace kvgame
