/*
 * Implements a character that spends its turn handing the player loot with a negative amount.
 * Awake_impl finds its components and Initialize_impl gives it a name and equipment. TakeTurn_impl
 * starts TurnRoutine, a coroutine that plays the taking, waits for the handover and ends the turn.
 * Dismiss takes it out of the year-changed event and destroys its object.
 */
#include "Game/World/YearTaker.h"

#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/Item.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/PlaceSupport.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Rendering/Renderer.h"

namespace kvgame
{
namespace
{
using names::kYearTakerNameTerm;
constexpr char kYearTakerTrigger[] = "take";
// Also works on this, as in Dismiss, where it tells whether the engine object still exists.
template <class T> bool TakerAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}
} // namespace

void YearTaker::Awake_impl()
{
    Character::Awake_impl();
    takerAnimator = GetComponent(srt::StringNew("Animator")).object();
    // Assigned only when found, so a missing component leaves the current renderer in place.
    if (kvapi::Ref<KavelEngine::SpriteRenderer> found = GetComponent<KavelEngine::SpriteRenderer>())
        spriteRenderer = found.object();
}

void YearTaker::Initialize_impl()
{
    Character::Initialize_impl();
    SetName(TermLookup::Get(srt::StringNew(kYearTakerNameTerm)));
    ReceiveItem(ItemDatabase::CreateEquipment(72));
    SetMonster(false); // it does not count against the map's spawn limit
}

int32_t YearTaker::GetSortingOrder_impl()
{
    return TakerAlive(spriteRenderer) ? spriteRenderer->get_sortingOrder() : 0;
}

void YearTaker::SetSortingOrder_impl(int32_t order)
{
    if (TakerAlive(spriteRenderer))
        spriteRenderer->set_sortingOrder(order);
}

// Returns once the coroutine has started; the turn itself lasts until TurnRoutine calls EndTurn.
void YearTaker::TakeTurn_impl()
{
    StartCoroutine(TurnRoutine());
}

srt::Enumerator YearTaker::TurnRoutine()
{
    MainGameController* game = MainGameController::GetInstance();
    Character* player = game != nullptr ? game->GetPlayerCharacter() : nullptr;
    StatBonus* bonus = TakerAlive(player) ? player->GetStatBonus() : nullptr;
    // A player without a StatBonus counts as unprotected.
    if (TakerAlive(player) && (bonus == nullptr || !bonus->attackProof))
    {
        SoundPlayer::PlayClip(45, 1.0f, 1.0f);
        if (TakerAlive(takerAnimator))
            CharacterAnimator::SetTrigger(takerAnimator, srt::StringNew(kYearTakerTrigger));
        // The stat is negated to make a loss: a fourth stat of 3 creates loot with amount -3.
        if (Loot* years = ItemDatabase::CreateLoot(2, -GetStat(4)))
        {
            player->SetAnimatorTriggerC();
            // Yielding the handover holds back EndTurn until it has finished; a null result means
            // there is nothing to wait for.
            if (srt::Object* handOver = GiveLootToPlayer(this, years))
                co_yield handOver;
        }
    }
    // Outside the conditions, so the turn also ends when the player is gone or protected, or no
    // loot was made.
    EndTurn();
}

KavelEngine::GameObject* YearTaker::CloneVisual_impl()
{
    // Instantiate returns the base Object type; a copy of a game object is itself a game object,
    // which makes the cast valid.
    kvapi::Ref<KavelEngine::Object> copy = KavelEngine::Object::Instantiate(get_gameObject().object());
    return static_cast<KavelEngine::GameObject*>(copy.object());
}

// A taker whose object is already gone only leaves the year's event.
void YearTaker::Dismiss()
{
    // Unsubscribing comes first, so the event no longer holds the handler once the object is
    // destroyed.
    if (MainGameController* game = MainGameController::GetInstance(); game != nullptr && destroyHandler != nullptr)
        game->RemoveYearChangedHandler(destroyHandler);
    if (TakerAlive(this))
        KavelEngine::Object::Destroy(get_gameObject().object());
}

void YearTaker::RegisterClass(srt::ClassBuilder<YearTaker>& c)
{
    c.extends<Character>();
    // Both component fields are looked up again in Awake_impl, so they need no serialized value.
    c.field<&YearTaker::takerAnimator>("takerAnimator", srt::Private | srt::NotSerialized);
    c.field<&YearTaker::spriteRenderer>("spriteRenderer", srt::Private | srt::NotSerialized);
    c.virtual_method<&YearTaker::GetSortingOrder_impl>("GetSortingOrder");
    c.virtual_method<&YearTaker::SetSortingOrder_impl>("SetSortingOrder");
    // Family is .NET's term for protected access.
    c.virtual_method<&YearTaker::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&YearTaker::Initialize_impl>("Initialize");
    c.virtual_method<&YearTaker::TakeTurn_impl>("TakeTurn");
    c.virtual_method<&YearTaker::CloneVisual_impl>("CloneVisual");
    c.method<&YearTaker::GetSpriteRenderer>("GetSpriteRenderer");
    c.method<&YearTaker::SetSpriteRenderer>("SetSpriteRenderer");
    c.method<&YearTaker::Dismiss>("Dismiss");
    c.method<&YearTaker::TurnRoutine>("TurnRoutine", srt::Private);
}
} // namespace kvgame
