/*
 * Drives a companion that follows the player, and separately glides a rigid body across the grid.
 * For the companion, Refresh is the centre: equipment changes, move planning and loading all pass
 * through it, and it sets the following flag, the destination flag and the indicators. When
 * following begins it may queue a turn, and that turn runs the introduction coroutine, which ends
 * by raising Introduced. The rigid-body mover shares no state with the companion; its Start must
 * run before Move, because Move and the glide use the components and speed cached there.
 */
#include "Game/Characters/CompanionMovers.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/TurnTaker.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Views/PropertyChanged.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/World/MapCamera.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Platform/Time.h"

#include <limits>
#include <string>

namespace kvgame
{
namespace
{
using tile_support::Alive;
using tile_support::Handler;

// A controller that fails the Alive test comes back as null, so callers need only test the
// pointer.
MainGameController* CompanionGame()
{
    MainGameController* game = MainGameController::GetInstance();
    return Alive(game) ? game : nullptr;
}

void CompanionSetShown(KavelEngine::GameObject* indicator, bool shown)
{
    if (Alive(indicator))
        indicator->SetActive(shown);
}

KavelEngine::GameObject* CompanionChildObject(KavelEngine::Transform* parent, const char* name)
{
    if (!Alive(parent))
        return nullptr;
    kvapi::Ref<KavelEngine::Transform> child = parent->Find(srt::StringNew(name));
    return child != nullptr ? child->get_gameObject().object() : nullptr;
}
} // namespace

// ---- The companion ------------------------------------------------------------------------------

void CompanionMover::Awake_impl()
{
    // The player is fetched here because WatchPlayer and Refresh depend on it. The indicators are
    // looked up under the parent of the sprite group, so they are its siblings. If a link in that
    // chain is missing the indicator stays null, which CompanionSetShown accepts.
    CharacterMover::Awake_impl();
    if (MainGameController* game = CompanionGame())
        player = game->GetPlayerCharacter();
    SpriteGroup* group = Alive(character) ? character->GetSpriteGroup() : nullptr;
    KavelEngine::Transform* parent = Alive(group) ? group->get_transform()->get_parent().object() : nullptr;
    indicatorA = CompanionChildObject(parent, kIndicatorA);
    indicatorB = CompanionChildObject(parent, kIndicatorB);
    CompanionSetShown(indicatorA, false);
    CompanionSetShown(indicatorB, false);
}

void CompanionMover::WatchPlayer()
{
    if (!Alive(player))
        return;
    // The handler is kept in a field so that the removal below and the one in OnDestroy pass the
    // same object that was added.
    if (propertyHandler == nullptr)
        propertyHandler = Handler<PropertyChangedHandler>(this, "OnPlayerPropertyChanged", 2);
    // Watched once, however often the companion is set up or loaded.
    player->RemovePropertyChangedHandler(propertyHandler);
    player->AddPropertyChangedHandler(propertyHandler);
}

void CompanionMover::OnCharacterInitialized_impl()
{
    WatchPlayer();
}

void CompanionMover::OnDestroy()
{
    // The player can outlive the companion, so the handler is detached to stop later equipment
    // changes from calling into a destroyed object.
    if (Alive(player) && propertyHandler != nullptr)
        player->RemovePropertyChangedHandler(propertyHandler);
}

void CompanionMover::OnPlayerPropertyChanged(srt::String* name, srt::Object*)
{
    // A null name becomes an empty string, which matches neither watched property. The new value
    // is ignored because Refresh asks the player directly.
    const std::string property = name != nullptr ? srt::StringToUTF8(name) : std::string();
    if (property == kWatchedProperties[0] || property == kWatchedProperties[1])
        Refresh(true);
}

void CompanionMover::Refresh(bool requestTurn)
{
    // Following needs a living player on the companion's own map as well as a piece, so leaving
    // the map ends it even with the piece still worn.
    bool shouldFollow = false;
    WorldMap* own = Alive(character) ? character->GetWorldMap() : nullptr;
    if (Alive(player) && Alive(own) && player->GetWorldMap() == own)
    {
        // Piece 25 takes precedence: with 25 and 8 both worn, viaEquipment25 is true and
        // indicatorA is chosen. With only 9 worn, the first two tests fail, the last one decides,
        // and indicatorB is chosen.
        viaEquipment25 = player->HasEquipment(kPieceA);
        shouldFollow = viaEquipment25 || player->HasEquipment(kPieceB1) ? true : player->HasEquipment(kPieceB2);
    }
    // Only a change of state gets in here, so repeated calls while already following do not queue
    // further introductions. Ceasing to follow clears the destination flag but queues no turn.
    if (shouldFollow != following)
    {
        following = shouldFollow;
        SetHasDestination(following);
        if (following && requestTurn)
            if (MainGameController* game = CompanionGame())
                game->EnqueueTurn(this, 1);
    }
    if (following)
        CompanionSetShown(viaEquipment25 ? indicatorA : indicatorB, true);
    else
    {
        CompanionSetShown(indicatorA, false);
        CompanionSetShown(indicatorB, false);
    }
}

void CompanionMover::PlanMove_impl(int32_t firstDirection, bool allowGates)
{
    // The watched properties cover equipment slots only, so a change of map is noticed here,
    // before the plan relies on the following flag.
    Refresh(true);
    WorldMap* own = Alive(character) ? character->GetWorldMap() : nullptr;
    if (following && Alive(player) && player->GetWorldMap() == own)
    {
        // The player's cell is set again for each plan, since the player may have moved since the
        // last one. While following, the caller's direction and gate arguments are replaced by 1
        // and true.
        SetDestination(player->GetGridPosition());
        DestinationMover::PlanMove_impl(1, true);
        return;
    }
    DestinationMover::PlanMove_impl(firstDirection, allowGates);
}

void CompanionMover::LoadState_impl(srt::BinaryReader* reader, int32_t version)
{
    DestinationMover::LoadState_impl(reader, version);
    // Following is worked out again from equipment and map after the base state is read. Passing
    // false keeps a load from queuing the introduction turn.
    Refresh(false);
    WatchPlayer();
}

void CompanionMover::Introduce()
{
    // The object is activated first because a coroutine needs an active object to run on.
    get_gameObject()->SetActive(true);
    (void)StartCoroutine(IntroductionRoutine());
}

void CompanionMover::AddIntroducedHandler(TurnEndedHandler* handler)
{
    AddTurnEnded(Introduced, handler);
}

void CompanionMover::RemoveIntroducedHandler(TurnEndedHandler* handler)
{
    RemoveTurnEnded(Introduced, handler);
}

srt::Enumerator CompanionMover::IntroductionRoutine()
{
    MainGameController* game = CompanionGame();
    MapCamera* camera = game != nullptr ? game->GetMapCamera() : nullptr;
    WorldMap* map = Alive(character) ? character->GetWorldMap() : nullptr;
    const GridCoord cell = Alive(character) ? character->GetGridPosition() : GridCoord{};
    FogOfWar* fog = Alive(map) ? map->GetFog() : nullptr;
    // The fog state is remembered before the tile is revealed, so that a cell uncovered only for
    // this scene can be covered again and one already known stays visible.
    const bool wasRevealed = Alive(fog) && fog->IsRevealed(cell);
    if (Alive(map))
        map->RevealTile(cell);
    if (game != nullptr)
        game->HideMapCursorWidgets();
    if (Alive(camera))
    {
        // This view is paired with PopView near the end; the pan and zoom between them are
        // temporary.
        camera->PushView();
        camera->SetPanelOffset(false);
        const KavelEngine::Vector3 at = get_transform()->get_position();
        camera->MoveTo(KavelEngine::Vector2{at.x, at.y});
        camera->SetZoom(kZoom);
        // Yields once per frame until the camera arrives, so the effect does not play out of
        // sight.
        while (camera->IsMoving())
            co_yield nullptr;
    }
    if (MapTile* tile = Alive(character) ? character->GetTile() : nullptr; Alive(tile))
        (void)tile->SpawnEffect(srt::StringNew(kIntroductionEffect), true, 1.5f);
    co_yield SecondsWait(0.2f);
    CompanionSetShown(viaEquipment25 ? indicatorA : indicatorB, true);
    if (Alive(character))
    {
        character->SetAnimatorTriggerB();
        SoundPlayer::PlayKindSound(character->voice);
    }
    co_yield SecondsWait(2.0f);
    if (!wasRevealed && Alive(fog))
        fog->SetRevealed(cell, false);
    // PopView may give no coroutine, in which case there is nothing to wait for.
    if (Alive(camera))
        if (KavelEngine::Coroutine* back = camera->PopView())
            co_yield back;
    if (game != nullptr)
        game->UpdateHud();
    // Reached even when the game, camera, map or character is absent, since those cases only skip
    // steps. An early exit added above would leave the turn without its end.
    RaiseTurnEnded(Introduced, this);
}

// ---- The rigid-body mover -----------------------------------------------------------------------

void RigidbodyGridMover::Start()
{
    collider = GetComponent<KavelEngine::Collider2D>().object();
    body = GetComponent<KavelEngine::Rigidbody2D>().object();
    // Turns the time for one cell into a speed: 0.1 seconds gives 10 units per second. A later
    // change to moveTime has no effect unless this is computed again.
    inverseMoveTime = 1.0f / moveTime;
}

bool RigidbodyGridMover::Move(int32_t dx, int32_t dy, KavelEngine::RaycastHit2D& hit)
{
    const KavelEngine::Vector3 at = get_transform()->get_position();
    const KavelEngine::Vector2 start{at.x, at.y};
    const KavelEngine::Vector2 end{at.x + static_cast<float>(dx), at.y + static_cast<float>(dy)};
    // The line starts inside the mover's own collider, so that collider is switched off for the
    // cast; otherwise the mover could block itself.
    srt::Checked(collider)->set_enabled(false);
    hit = KavelEngine::Physics2D::Linecast(start, end, blockingLayer);
    collider->set_enabled(true);
    // True means the glide has started, not that it has finished. From (2, 3), a step of (1, 0)
    // aims at (3, 3).
    if (hit.get_transform() != nullptr)
        return false;
    (void)StartCoroutine(SmoothMovement(KavelEngine::Vector3{end.x, end.y, 0.0f}));
    return true;
}

srt::Enumerator RigidbodyGridMover::SmoothMovement(KavelEngine::Vector3 end)
{
    const auto remaining = [&]
    {
        const KavelEngine::Vector3 at = get_transform()->get_position();
        return KavelEngine::Vector3{at.x - end.x, at.y - end.y, at.z - end.z}.get_sqrMagnitude();
    };
    float left = remaining();
    while (left > std::numeric_limits<float>::denorm_min())
    {
        // Each frame covers at most speed times frame time: at 10 units per second and 0.02
        // seconds, 0.2 units, or about five frames per cell. MoveTowards stops at the end point
        // instead of overshooting.
        const KavelEngine::Vector2 from = srt::Checked(body)->get_position();
        const KavelEngine::Vector3 next = KavelEngine::Vector3::MoveTowards(
            KavelEngine::Vector3{from.x, from.y, 0.0f}, end, inverseMoveTime * KavelEngine::Time::get_deltaTime());
        body->MovePosition(KavelEngine::Vector2{next.x, next.y});
        left = remaining();
        co_yield nullptr;
    }
}
} // namespace kvgame
