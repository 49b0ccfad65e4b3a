// The controller's presentation of the game state: the HUD refresh, the
// overview mode, the music with its cross-fades, the old-age tint and the
// keyboard shortcuts.
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/InputController.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Core/SceneNames.h"
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/Items/Lifespan.h"
#include "Game/Quests/QuestLog.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/HudParts.h"
#include "Game/Util/DirectionArrows.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/MapCamera.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Input;

namespace
{
// Key codes of the engine.
enum HudKey : int32_t
{
    kKeyReturn = 13,
    kKeyEscape = 27,
    // Shortcuts adds an option number to this code and so relies on the digits being consecutive:
    // 49 + 2 is 51, the key 3.
    kKeyAlpha1 = 49, // to 54 for 6
    kKeyBackQuote = 96,
    kKeyB = 98,
    kKeyC = 99,
    kKeyD = 100,
    kKeyG = 103,
    kKeyL = 108,
    kKeyM = 109,
    kKeyQ = 113,
    kKeyS = 115,
    kKeyT = 116,
    kKeyV = 118,
    kKeyX = 120,
    kKeyPadEnter = 271,
    kKeyRightShift = 303,
    kKeyLeftShift = 304,
    kKeyRightControl = 305,
    kKeyLeftControl = 306,
    kKeyRightAlt = 307,
    kKeyLeftAlt = 308,
};

// At and below this many years the old-age tint and music take over.
constexpr int32_t kOldAgeYears = 10;
// Serves both as the index of the old-age clip in musicClips and as the music kind that asks for
// it; SetMusicClip maps kind 4 to slot 4.
constexpr int32_t kOldAgeSlot = 4;

// A missing panel counts as hidden.
bool HudPanelVisible(PanelAnimator* panel)
{
    return Ref<PanelAnimator>(panel) != nullptr && panel->IsVisible();
}

void HudShow(PanelAnimator* panel, bool visible)
{
    if (Ref<PanelAnimator>(panel) != nullptr)
        panel->SetVisible(visible);
}

void HudEnable(KavelEngine::Behaviour* behaviour, bool enabled)
{
    if (Ref<KavelEngine::Behaviour>(behaviour) != nullptr)
        behaviour->set_enabled(enabled);
}

bool HudReturnDown()
{
    return Input::GetKeyDownInt(kKeyReturn) || Input::GetKeyDownInt(kKeyPadEnter);
}

// The cast is unchecked, so the component passed in has to be an audio source. Null stays null,
// and the callers test for it.
KavelEngine::AudioSource* HudMusic(KavelEngine::Component* source)
{
    return static_cast<KavelEngine::AudioSource*>(source);
}
} // namespace

bool MainGameController::DialogOpen()
{
    return Ref<DialogManager>(dialogManager) != nullptr && dialogManager->IsOpen();
}

// Pushes the game state to the widgets and skips those that are missing. Two conditions carry most
// of it: canAct governs what the player can do on the map, while panelsFree governs the cursor and
// score panels, which may stay up outside the player's turn as long as no dialog, quest log or
// inventory is open.
void MainGameController::UpdateHud()
{
    const bool canAct = CanPlayerAct();
    bool panelsFree = phase != GamePhaseNone && phase != GamePhaseGameOver;
    if (DialogOpen())
        panelsFree = false;
    if (Ref<QuestManager>(questManager) != nullptr && Ref<QuestLog>(questManager->GetQuestLog()) != nullptr &&
        HudPanelVisible(questManager->GetQuestLog()->GetPanelAnimator()))
        panelsFree = false;
    if (Ref<KavelEngine::GameObject>(inventoryPanel) != nullptr &&
        HudPanelVisible(inventoryPanel->GetComponent<PanelAnimator>().object()))
        panelsFree = false;
    // Stays null without a player, which the tests below treat as a tile that is neither enterable
    // nor a plot.
    Ref<MapTile> tile = Ref<Character>(player) != nullptr ? player->GetTile() : nullptr;
    const bool enterable = tile != nullptr && tile->isEnterable;
    if (Ref<MapCursor>(mapCursor) != nullptr)
        HudShow(mapCursor->GetPanelAnimator(), panelsFree);
    // The score panel also gives way to the input lock; the cursor panel above does not look at
    // it.
    if (Ref<ScoreRankView>(scorePanel) != nullptr)
        HudShow(scorePanel->GetPanel(), panelsFree && !inputLocked);
    HudShow(enterButton, canAct && enterable && !inputLocked);
    // The enter button's caption names the place the player stands on.
    if (tile != nullptr && Ref<PanelAnimator>(enterButton) != nullptr)
        if (Ref<KavelEngine::UI::Text> caption = enterButton->GetComponentInChildren<KavelEngine::UI::Text>())
            caption->set_text(tile->GetDisplayName());
    // A building plot is a tile with a build site.
    const bool plot = tile != nullptr && Ref<BuildSite>(tile->GetComponent<BuildSite>()) != nullptr;
    if (Ref<BuildMenu>(buildMenu) != nullptr)
        HudShow(buildMenu->panel, canAct && plot && !inputLocked);
    HudEnable(inputHandler, canAct);
    HudEnable(playerMover, canAct);
    // The arrows fade in while the player may act and out otherwise.
    if (Ref<DirectionArrows>(playerMarker) != nullptr)
        playerMarker->Fade(canAct);
    if (Ref<MapCamera>(mapCamera) != nullptr)
    {
        mapCamera->SetInputLocked(!canAct);
        // Left out in overview mode, where a refresh would otherwise pull the camera back from the
        // map's centre to the player.
        if (!overviewMode && canAct && Ref<Character>(player) != nullptr)
            mapCamera->MoveTo(player->get_transform()->get_position());
    }
}

// Hides both panels whatever the phase. The next UpdateHud shows them again if its own conditions
// hold.
void MainGameController::HideMapCursorWidgets()
{
    if (Ref<MapCursor>(mapCursor) != nullptr)
        HudShow(mapCursor->GetPanelAnimator(), false);
    if (Ref<ScoreRankView>(scorePanel) != nullptr)
        HudShow(scorePanel->GetPanel(), false);
}

void MainGameController::SetOverviewMode(bool on)
{
    // A repeated call must not move the camera again, as it may have been moved since.
    if (on == overviewMode)
        return;
    // Stored before the camera and the player are tested, so the mode changes even when there is
    // nothing to move, and UpdateHud goes by it.
    overviewMode = on;
    if (Ref<MapCamera>(mapCamera) == nullptr || Ref<Character>(player) == nullptr)
        return;
    if (on)
    {
        if (WorldMap* map = GetPlayerWorldMap(); Ref<WorldMap>(map) != nullptr)
            mapCamera->MoveTo(map->GetCenterPoint());
    }
    else
        mapCamera->MoveTo(player->get_transform()->get_position());
}

// A scene without a music source has no music to change.
void MainGameController::StartMusicChange(int32_t kind, float fadeIn)
{
    if (Ref<KavelEngine::Component>(musicSource) == nullptr)
        return;
    // The same name stops the running change and starts the new one. Without the stop, two changes
    // could overlap and each would set its own clip. The kind and the fade time travel boxed as
    // one value, since the routine is started with a single argument.
    srt::String* name = srt::StringNew(names::kMusicChangeRoutine);
    StopCoroutine(name);
    (void)StartCoroutine(name, srt::Box(MusicChange{kind, fadeIn}));
}

// Starts the change whatever is playing now; RefreshMapMusic, by contrast, first checks whether a
// change is wanted.
void MainGameController::PlayMusic(int32_t kind)
{
    KavelEngine::Debug::Log(
        srt::StringOps::Concat(srt::StringNew("Music: "), srt::ObjectToString(srt::Box(kind))));
    StartMusicChange(kind, 0.25f);
}

// Brings back the map's own music unless something else has precedence: the old-age music at 10
// years or fewer, or an open dialog. Kind 0 names no clip; SetMusicClip looks it up after the
// fade-out, from the map the player is on by then.
void MainGameController::RefreshMapMusic()
{
    if (Ref<Character>(player) == nullptr || !player->HasYearsLeft())
        return;
    WorldMap* map = GetPlayerWorldMap();
    if (Ref<WorldMap>(map) == nullptr)
        return;
    Ref<KavelEngine::AudioSource> music = HudMusic(musicSource);
    // Both tests are needed: a source that holds the map's clip but has stopped is to be started
    // again.
    if (music != nullptr && music->get_isPlaying() &&
        KavelEngine::Object::op_Equality(music->get_clip().object(), map->GetMusicClip()))
        return;
    if (Ref<Lifespan>(player->GetLifespan()) != nullptr && player->GetLifespan()->GetYearsLeft() <= kOldAgeYears)
        return;
    if (DialogOpen())
        return;
    StartMusicChange(0, 0.5f);
}

void MainGameController::OnYearsLeftChanged(int32_t yearsLeft)
{
    Ref<KavelEngine::Behaviour> tint = tintEffect;
    // The effect is held as a plain behaviour, so its class is checked before the cast. With
    // another effect, or none, vignette is null and the tint is left alone while the music part
    // still runs.
    auto* vignette = tint != nullptr && srt::ClassIsSubclassOf(tint.object()->klass, srt::ClassOf<kvfx::FastVignette>())
                         ? static_cast<kvfx::FastVignette*>(tint.object())
                         : nullptr;
    // At 11 years the tint goes back to black and the music is not touched; at 10 the reddish tint
    // is set and the music may change.
    if (yearsLeft > kOldAgeYears)
    {
        if (vignette != nullptr)
            vignette->VignetteTint = KavelEngine::Color{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    if (vignette != nullptr)
        vignette->VignetteTint = KavelEngine::Color{1.0f, 0.5f, 0.5f, 1.0f};
    // An open dialog holds back the music only; the tint has already been set.
    if (DialogOpen())
        return;
    Ref<KavelEngine::AudioSource> music = HudMusic(musicSource);
    KavelEngine::AudioClip* oldAge =
        musicClips != nullptr && musicClips->Length() > kOldAgeSlot ? (*musicClips)[kOldAgeSlot] : nullptr;
    // Compares clips so that the track does not start over with each year that passes: a change
    // from 10 to 9 years finds it already set.
    if (music == nullptr || !KavelEngine::Object::op_Equality(music->get_clip().object(), oldAge))
        PlayMusic(kOldAgeSlot);
}

// Two fades at once would both write the volume, so the running one is stopped before the new one
// starts. The handle is kept for that purpose, and the caller can yield it to wait for the end of
// the fade.
KavelEngine::Coroutine* MainGameController::StartMusicFade(bool fadeOut, float duration)
{
    if (musicFade != nullptr)
        StopCoroutine(musicFade);
    musicFade = StartCoroutine(MusicFade(fadeOut, duration));
    return musicFade;
}

void MainGameController::SetMusicClip(int32_t kind)
{
    // A kind outside 0 to 4 leaves the music as it is and keeps the lookup in kSlots within its
    // bounds.
    if (kind < 0 || kind > kOldAgeSlot)
        return;
    Ref<KavelEngine::AudioSource> music = HudMusic(musicSource);
    if (music == nullptr)
        return;
    // Slot 1 is not reached through a kind.
    static constexpr int32_t kSlots[] = {-1, 0, 2, 3, 4};
    KavelEngine::AudioClip* clip = nullptr;
    // Kind 1 gives slot 0 and kind 3 gives slot 3. Kind 0 gives -1, which means that the clip
    // comes from the map and not from musicClips.
    int32_t slot = kSlots[kind];
    if (kind == 0)
    {
        WorldMap* map = GetPlayerWorldMap();
        // Decided when the clip is set, not when the change was asked for, so years lost during
        // the fade-out count. Without a player or a map, kind 0 ends in the old-age slot as well.
        const bool young = Ref<Character>(player) != nullptr && Ref<Lifespan>(player->GetLifespan()) != nullptr &&
                           player->GetLifespan()->GetYearsLeft() > kOldAgeYears;
        if (young && Ref<WorldMap>(map) != nullptr)
            clip = map->GetMusicClip();
        else
            slot = kOldAgeSlot;
    }
    // Skipped while slot is -1, so the map's clip is not overwritten. A slot past the end of the
    // array gives a null clip, which replaces the old one all the same.
    if (slot >= 0)
        clip = musicClips != nullptr && musicClips->Length() > slot ? (*musicClips)[slot] : nullptr;
    music->set_clip(clip);
    music->Play();
}

// Yielding the fade's handle makes the routine wait for it, so the clip is exchanged at volume 0
// and not in the middle of the old track. With nothing playing there is no fade-out to wait for.
srt::Enumerator MainGameController::ChangeMusic(MusicChange change)
{
    Ref<KavelEngine::AudioSource> music = HudMusic(musicSource);
    if (music != nullptr && music->get_isPlaying())
        co_yield static_cast<srt::Object*>(StartMusicFade(true, 0.2f));
    SetMusicClip(change.kind);
    co_yield static_cast<srt::Object*>(StartMusicFade(false, change.fadeIn));
}

// Ends when the volume is exactly the target; the clamp of the progress
// makes sure it gets there.
srt::Enumerator MainGameController::MusicFade(bool fadeOut, float duration)
{
    Ref<KavelEngine::AudioSource> music = HudMusic(musicSource);
    if (music == nullptr)
        co_return;
    // Starting from the volume as it is lets a fade take over from one that was cut short without
    // a jump. The target is read once, so a change of the volume setting during the fade is not
    // followed.
    const float from = music->get_volume();
    const float target = fadeOut ? 0.0f : GameSettings::GetMusicVolume();
    const float start = KavelEngine::Time::get_time();
    for (;;)
    {
        // Fetched anew in each round, because the source may have gone while the routine was
        // waiting.
        music = HudMusic(musicSource);
        if (music == nullptr || music->get_volume() == target)
            break;
        // Halfway through a fade-out of 0.2 seconds from volume 0.8, progress is 0.5 and the
        // volume 0.4. The duration is a divisor and has to be above zero.
        const float progress = (KavelEngine::Time::get_time() - start) / duration;
        music->set_volume(KavelEngine::Mathf::Lerp(from, target, progress));
        co_yield nullptr;
    }
    // A finished fade's handle is let go, so the engine can free its routine.
    musicFade = nullptr;
}

void MainGameController::EnterPlayerTile()
{
    if (Ref<Character>(player) != nullptr && Ref<MapTile>(player->GetTile()) != nullptr)
        player->GetTile()->Enter();
}

void MainGameController::PlayRandomPitchSound()
{
    float pitch = 1.0f;
    // Draws 0 or 1, so about half of the calls keep the plain pitch and the others vary it by up
    // to 5 percent.
    if (KavelEngine::Random::Range(0, 2) == 1)
        pitch = KavelEngine::Random::Range(0.95f, 1.05f);
    SoundPlayer::PlayClip(0, 1.0f, pitch);
}

void MainGameController::Update()
{
    if (KavelEngine::Debug::get_isDebugBuild())
        DeveloperKeys();
    Shortcuts();
    if (KavelEngine::Debug::get_isDebugBuild() && Input::GetKeyDownInt(kKeyBackQuote) &&
        Ref<KavelEngine::GameObject>(hudRoot) != nullptr)
    {
        // The second root takes over the new state of the first instead of toggling its own, so
        // the two cannot drift apart.
        const bool shown = !hudRoot->get_activeSelf();
        hudRoot->SetActive(shown);
        if (Ref<KavelEngine::GameObject>(secondaryUiRoot) != nullptr)
            secondaryUiRoot->SetActive(shown);
    }
}

// The idle frame's test alone, so that the keys' handling (kept out of
// line) costs nothing while Control and Alt are up.
void MainGameController::DeveloperKeys()
{
    if (!(Input::GetKeyInt(kKeyLeftControl) || Input::GetKeyInt(kKeyRightControl)) ||
        !(Input::GetKeyInt(kKeyLeftAlt) || Input::GetKeyInt(kKeyRightAlt)))
        return;
    DeveloperKeysHeld();
}

void MainGameController::DeveloperKeysHeld()
{
    const bool shift = Input::GetKeyInt(kKeyLeftShift) || Input::GetKeyInt(kKeyRightShift);
    // Shift reverses the step: L adds 10 years to the total, and with Shift it takes 10 away.
    const int32_t sign = shift ? -1 : 1;
    const bool hasPlayer = Ref<Character>(player) != nullptr;
    if (Input::GetKeyDownInt(kKeyL) && hasPlayer && Ref<Lifespan>(player->GetLifespan()) != nullptr)
        player->GetLifespan()->SetTotalYears(player->GetLifespan()->GetTotalYears() + 10 * sign);
    if (Input::GetKeyDownInt(kKeyV) && hasPlayer)
        player->SetScore(player->GetScore() + 100 * sign);
    if (Input::GetKeyDownInt(kKeyS) && hasPlayer)
        player->SetPower(player->GetPower() + 10 * sign);
    if (Input::GetKeyDownInt(kKeyD) && hasPlayer)
        player->SetAttack(player->GetAttack() + sign);
    if (Input::GetKeyDownInt(kKeyM) && hasPlayer)
        player->SetGold(player->GetGold() + 1000 * sign);
    if (Input::GetKeyDownInt(kKeyG))
    {
        generation += sign;
        // The build options depend on the generation.
        if (Ref<BuildMenu>(buildMenu) != nullptr && Ref<PanelAnimator>(buildMenu->panel) != nullptr)
        {
            (void)buildMenu->panel->SetVisibleAnimated(false, false);
            (void)buildMenu->panel->SetVisibleAnimated(true, false);
        }
    }
    if (Input::GetKeyDownInt(kKeyC) && Ref<WorldMapManager>(currentWorld) != nullptr)
    {
        srt::Array<WorldMap*>* maps = currentWorld->GetMaps();
        for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
            if (Ref<WorldMap> map = (*maps)[i])
            {
                if (shift)
                    map->HideAll();
                else
                    map->RevealAll();
            }
        // Comes after the loop, as HideAll would cover the player's surroundings again.
        if (shift)
            RevealAroundPlayer();
    }
    if (Input::GetKeyDownInt(kKeyT) && hasPlayer && Ref<MapCursor>(mapCursor) != nullptr)
        if (Ref<MapTile> to = mapCursor->GetSelectedTile())
        {
            // Taken off the old tile before being added to the new one, so that the player is not
            // an occupant of both.
            if (Ref<MapTile>(player->GetTile()) != nullptr)
                player->GetTile()->RemoveOccupant(player);
            to->AddOccupant(player, true, true);
        }
}

// Goes from the general to the particular: an input lock stops all keys here, an open dialog
// claims them for itself, and after that each key has its own conditions.
void MainGameController::Shortcuts()
{
    if (Ref<DialogManager>(dialogManager) == nullptr || inputLocked)
        return;
    if (dialogManager->IsOpen())
    {
        if (HudReturnDown())
            if (Ref<StagePanel> open = dialogManager->GetCurrentDialog())
                open->DefaultAction();
        // Returns whether or not a key was pressed, so the shortcuts below rest while a dialog is
        // open. A Return that closes the dialog therefore cannot also enter a tile in the same
        // frame.
        return;
    }
    if (Input::GetKeyDownInt(kKeyX))
        SetOverviewMode(!overviewMode);
    // Also vouches for a non-null player, which the conditions below use without testing it again.
    const bool alive = Ref<Character>(player) != nullptr && player->HasYearsLeft();
    // Asks for the visible button as well, so that Return does nothing the screen does not offer.
    if (alive && CanPlayerAct() && Ref<MapTile>(player->GetTile()) != nullptr && player->GetTile()->isEnterable &&
        HudPanelVisible(enterButton) && HudReturnDown())
        EnterPlayerTile();
    // Keys 1 to 6 choose the shown build menu's options (the first key down
    // only); without the menu, 1 and 2 are the action bar's two actions.
    if (alive && phase == GamePhasePlayerTurn)
    {
        if (Ref<BuildMenu>(buildMenu) != nullptr && HudPanelVisible(buildMenu->panel))
        {
            for (int32_t option = 0; option < 6; ++option)
                if (Input::GetKeyDownInt(kKeyAlpha1 + option))
                {
                    // Options count from 0: key 3 chooses option 2.
                    buildMenu->ChooseOption(option);
                    break;
                }
        }
        else if (Ref<KavelEngine::GameObject>(actionBar) != nullptr)
            for (int32_t action = 0; action < 2; ++action)
                if (Input::GetKeyDownInt(kKeyAlpha1 + action))
                    if (Ref<CharacterPanel> bar = actionBar->GetComponent<CharacterPanel>())
                        bar->DropEquipmentSlot(action);
    }
    // Opening the log takes the player's turn, but a visible one can be closed in other phases
    // too. The inventory below follows the same rule.
    if (Input::GetKeyDownInt(kKeyQ) && Ref<QuestManager>(questManager) != nullptr &&
        Ref<QuestLog>(questManager->GetQuestLog()) != nullptr)
        if (PanelAnimator* log = questManager->GetQuestLog()->GetPanelAnimator();
            Ref<PanelAnimator>(log) != nullptr && (phase == GamePhasePlayerTurn || log->IsVisible()))
            log->Toggle();
    if (Input::GetKeyDownInt(kKeyB) && Ref<KavelEngine::GameObject>(inventoryPanel) != nullptr)
        if (Ref<PanelAnimator> inventory = inventoryPanel->GetComponent<PanelAnimator>();
            inventory != nullptr && (phase == GamePhasePlayerTurn || inventory->IsVisible()))
            inventory->Toggle();
    // Not tied to a phase: a living player can open and close the pause menu outside the turn as
    // well.
    if (alive && Input::GetKeyDownInt(kKeyEscape) && Ref<KavelEngine::GameObject>(pauseMenu) != nullptr)
        pauseMenu->SetActive(!pauseMenu->get_activeSelf());
}
} // namespace kvgame
