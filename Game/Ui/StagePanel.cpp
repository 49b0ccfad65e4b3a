/*
 * Borrows the player's character from the map for a full-screen stage and gives it back on
 * closing. Showing saves the character's parent, position, facing, layer and sorting, moves it
 * under the stage root, and fades in a camera effect and a dim backdrop while the camera travels.
 * Closing fades them out, releases the character and then raises the closed event. Walks run as
 * coroutines in a table keyed by character, with a count beside it; release resets both. Awake has
 * to come first, since it creates that table and finds the stage root the coordinate helpers rely
 * on.
 */
#include "Game/Ui/StagePanel.h"

#include "Game/Characters/Character.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/ImageEffects/LensEffects.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Ui/StageNames.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/LayerUtil.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/World/MapCamera.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Graphics/Image.h"

namespace kvgame
{
namespace
{
using KavelEngine::Color;
using KavelEngine::Ref;
using KavelEngine::Transform;
using KavelEngine::Vector2;
using KavelEngine::Vector3;

// The camera effect faded with the panel.
using StageEffect = kvfx::VignetteAndAberrationEffect;

// The test goes through Ref's comparison and not the raw pointer, so whatever Ref treats as null
// counts as missing here.
template <class T> bool StageAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}

// The camera's view stack and zoom come with the camera's own work; until
// then a camera without them is simply not pushed or zoomed.
MapCamera* StageMapCamera()
{
    MainGameController* controller = MainGameController::GetInstance();
    return StageAlive(controller) ? controller->GetMapCamera() : nullptr;
}

// Null when the camera, its inner camera or the effect component is missing. StageFade accepts
// that, so the panel still opens and closes without the effect.
StageEffect* StageEffectOf(MapCamera* camera)
{
    if (!StageAlive(camera) || !StageAlive(camera->camera.object()))
        return nullptr;
    return camera->camera->GetComponent<StageEffect>().object();
}

KavelEngine::UI::Graphic* StageDim(StagePanel* panel)
{
    Ref<Transform> parent = panel->get_transform()->get_parent();
    if (parent == nullptr)
        return nullptr;
    return ChildComponentByName<KavelEngine::UI::Graphic>(parent.object(), names::kStageDim).object();
}

void StageFade(StageEffect* effect, KavelEngine::UI::Graphic* dim, float intensity, Color colour)
{
    if (StageAlive(effect))
        effect->intensity = intensity;
    if (StageAlive(dim))
        dim->set_color(colour);
}

// Black with zero alpha: against the default dimColour, a half-finished fade gives alpha 0.3.
const Color kClear{0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

void PanelEventHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}

void StagePanel::ctor()
{
    cameraZoom = 3.0f;
    dimColour = Color{0.0f, 0.0f, 0.0f, 0.6f};
}

void StagePanel::Awake()
{
    MainGameController* controller = MainGameController::GetInstance();
    player = StageAlive(controller) ? controller->GetPlayerCharacter() : nullptr;
    walks = kvapi::NewObject<WalkTable>();
    walks->ctor();
    stageRoot = get_transform()->Find(srt::StringNew(names::kStageRoot)).object();
    backdropImages = nullptr;
    if (StageAlive(stageRoot))
        if (Ref<Transform> images = stageRoot->Find(srt::StringNew(names::kStageBackdropImages)); images != nullptr)
        {
            // Passing true takes in inactive images too. SetBackdrop casts the stored components
            // back to Image unchecked, so nothing else may go into this array.
            srt::Array<Ref<KavelEngine::UI::Image>>* found =
                images->GetComponentsInChildren<KavelEngine::UI::Image>(true);
            const int32_t count = found != nullptr ? found->Length() : 0;
            backdropImages = kvapi::NewArray<KavelEngine::Component*>(count);
            for (int32_t i = 0; i < count; ++i)
                (*backdropImages)[i] = found->data()[i].object();
        }
    animator = ComponentByName(this, names::kAnimatorTypeName);
}

// Stage units per world unit along x. With an unrotated stage root scaled to 0.01 the result is
// 100, so a walk speed of 2 becomes 200 stage units a second.
float StagePanel::StageScale()
{
    return srt::Checked(stageRoot)->InverseTransformVector(Vector3{1.0f, 1.0f, 1.0f}).x;
}

Vector2 StagePanel::ToStage(Vector3 world)
{
    const Vector3 local = srt::Checked(stageRoot)->InverseTransformPoint(world);
    return Vector2{local.x, local.y};
}

// On false the output corner is left untouched. The index must be 0 to 3, as the array holds four
// corners.
bool StagePanel::WorldCorner(Transform* parent, const char* name, int32_t index, Vector3& corner)
{
    if (!StageAlive(parent))
        return false;
    Ref<Transform> found = parent->Find(srt::StringNew(name));
    if (found == nullptr || !srt::ClassIsSubclassOf(found->klass, srt::ClassOf<KavelEngine::RectTransform>()))
        return false;
    srt::Array<Vector3>* corners = kvapi::NewArray<Vector3>(4);
    static_cast<KavelEngine::RectTransform*>(found.object())->GetWorldCorners(corners);
    corner = (*corners)[index];
    return true;
}

// Works out the player's stand point in stage units. The marker's lower left corner is shifted
// left and up by half the character's size less one world unit: a stageSize of 4 by 6 gives (-1,
// 2) in world units, or (-100, 200) on a stage scaled to 0.01.
void StagePanel::Prepare_impl()
{
    prepared = true;
    Vector3 corner{};
    if (!WorldCorner(get_transform()->get_parent().object(), names::kStandMarker, 0, corner))
        return;
    standPoint = ToStage(corner);
    Character* who = srt::Checked(player);
    const Vector2 d{who->stageSize.x / 2.0f - 1.0f, who->stageSize.y / 2.0f - 1.0f};
    const Vector3 shift = stageRoot->InverseTransformVector(Vector3{-d.x, d.y, 0.0f});
    standPoint = Vector2{standPoint.x + shift.x, standPoint.y + shift.y};
}

void StagePanel::EnsurePrepared()
{
    if (!prepared)
        Prepare();
}

namespace
{
// While the tutorial is played in its own world, that world's object: the
// panel hides it while shown. Null otherwise.
KavelEngine::GameObject* TutorialWorldObject()
{
    DebugOptions* options = DebugOptions::GetInstance();
    MainGameController* controller = MainGameController::GetInstance();
    if (!StageAlive(options) || !options->tutorialActive || !StageAlive(controller))
        return nullptr;
    WorldMapManager* manager = controller->GetWorldMapManager();
    // The class is checked first because the static_cast below would accept any world map manager.
    if (!StageAlive(manager) || !srt::ClassIsSubclassOf(manager->klass, srt::ClassOf<TutorialMapManager>()))
        return nullptr;
    KavelEngine::GameObject* world = static_cast<TutorialMapManager*>(manager)->worldObject;
    return StageAlive(world) ? world : nullptr;
}
} // namespace

// StartCoroutine runs the opening up to its first yield, so Shown handlers find the character
// already on the stage while the fade has yet to begin. OnOpened follows once the fade and the
// camera are done.
void StagePanel::Show_impl(srt::Object* value)
{
    // A new generation brings a new player character: the panel borrows the
    // one the controller holds now.
    if (MainGameController* controller = MainGameController::GetInstance(); StageAlive(controller))
        if (Character* current = controller->GetPlayerCharacter(); StageAlive(current))
            player = current;
    EnsurePrepared();
    subject = value;
    if (KavelEngine::GameObject* world = TutorialWorldObject())
        world->SetActive(false);
    (void)StartCoroutine(OpeningRoutine());
    if (Shown != nullptr)
        Shown->Invoke();
}

void StagePanel::SetBackdrop(KavelEngine::Sprite* sprite)
{
    if (backdropImages == nullptr)
        return;
    for (int32_t i = 0; i < backdropImages->Length(); ++i)
        if (auto* image = static_cast<KavelEngine::UI::Image*>((*backdropImages)[i]); StageAlive(image))
            image->set_sprite(sprite);
}

// A repeated call during a closing starts no second one, as closeRoutine stays set until
// ClosingRoutine ends. The alpha is reset on each call.
void StagePanel::Close()
{
    if (closeRoutine == nullptr)
        closeRoutine = StartCoroutine(ClosingRoutine());
    if (StageAlive(player) && StageAlive(player->GetSpriteGroup()))
        player->GetSpriteGroup()->SetAlpha(1.0f);
}

// The scale comes from stageSize.x alone and serves both axes: a width of 2 on a root scaled to
// 0.01 gives a local scale of 200. Nothing is saved here, so the caller must record parent, layer
// and sorting beforehand.
void StagePanel::AttachCharacter(Character* character)
{
    Transform* body = character->get_transform().object();
    body->SetParent(stageRoot, false);
    const float s = stageRoot->InverseTransformVector(Vector3{character->stageSize.x, character->stageSize.y, 0.0f}).x;
    body->set_localScale(Vector3{s, s, 0.0f});
    LayerUtil::SetLayerRecursivelyByName(body, srt::StringNew(names::kStageLayer));
    if (SpriteGroup* group = character->GetSpriteGroup(); StageAlive(group))
    {
        group->SetSortingLayerName(srt::StringNew(names::kStageSortingLayer));
        group->SetSortingOrder(1);
    }
}

// Undoes AttachCharacter with values the caller kept. The world position is set after the
// reparenting, so it holds whatever the parent's own transform is. Local scale is not among the
// saved values and goes to 1.
void StagePanel::RestoreCharacter(Character* character, Transform* parent, int32_t layer, int32_t sortingLayer,
                                  int32_t sortingOrder, bool facing, Vector3 position)
{
    Transform* body = character->get_transform().object();
    body->SetParent(parent, true);
    body->set_position(position);
    body->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    LayerUtil::SetLayerRecursively(body, layer);
    if (SpriteGroup* group = character->GetSpriteGroup(); StageAlive(group))
    {
        group->SetSortingLayerID(sortingLayer);
        group->SetSortingOrder(sortingOrder);
    }
    character->SetFacing(facing);
}

// Ends the walks and hands the player back. The keys are read before the table is cleared, to
// switch the walking state off: a stopped coroutine never reaches its own clean-up, which is also
// why walkingCount is zeroed by hand.
void StagePanel::ReleaseCharacters_impl()
{
    srt::Array<Character*>* walkers = walks->get_Keys();
    for (int32_t i = 0; i < walkers->Length(); ++i)
        if (StageAlive((*walkers)[i]))
            (*walkers)[i]->SetWalking(false);
    StopAllCoroutines();
    walks->Clear();
    walkingCount = 0;
    if (KavelEngine::GameObject* world = TutorialWorldObject())
        world->SetActive(true);
    RestoreCharacter(srt::Checked(player), savedParent, savedLayer, savedSortingLayer, savedSortingOrder, savedFacing,
                     Vector3{savedPosition.x, savedPosition.y, 0.0f});
}

void StagePanel::ClearHandlers_impl()
{
    Shown = nullptr;
    Closed = nullptr;
}

KavelEngine::Coroutine* StagePanel::Walk(Character* character, float fromX, float fromY, float toX, float toY,
                                         float speed)
{
    KavelEngine::Coroutine* running = nullptr;
    // The key goes in with a null value before the routine starts, so that a routine arriving at
    // once can take it out again.
    if (!walks->TryGetValue(character, running))
        walks->Add(character, nullptr);
    if (running != nullptr)
    {
        StopCoroutine(running);
        // The stopped WalkRoutine does not reach its own decrement. With two characters walking
        // and one redirected, the count goes 2, 1, 2.
        --walkingCount;
        walks->set_Item(character, nullptr);
    }
    KavelEngine::Coroutine* routine =
        StartCoroutine(WalkRoutine(character, Vector2{fromX, fromY}, Vector2{toX, toY}, speed));
    // A walk that arrived within its first step has already left the table.
    if (walks->ContainsKey(character))
        walks->set_Item(character, routine);
    return routine;
}

// Local position equals stage coordinates only while the character is parented to the stage root,
// so attach it first.
KavelEngine::Coroutine* StagePanel::WalkFromHere(Character* character, float toX, float toY, float speed)
{
    const Vector3 here = character->get_transform()->get_localPosition();
    return Walk(character, here.x, here.y, toX, toY, speed);
}

KavelEngine::Coroutine* StagePanel::WalkPlayer(float fromX, float fromY, float toX, float toY, float speed)
{
    return Walk(player, fromX, fromY, toX, toY, speed);
}

KavelEngine::Coroutine* StagePanel::WalkPlayerFromHere(float toX, float toY, float speed)
{
    return WalkFromHere(player, toX, toY, speed);
}

srt::Enumerator StagePanel::WalkRoutine(Character* character, Vector2 from, Vector2 to, float speed)
{
    ++walkingCount;
    Transform* body = character->get_transform().object();
    body->set_localPosition(Vector3{from.x, from.y, 0.0f});
    character->SetWalking(true);
    // True means facing left; a walk straight up or down therefore faces right.
    character->SetFacing(to.x < from.x);
    const float stageSpeed = speed * StageScale();
    for (;;)
    {
        const Vector3 at = body->get_localPosition();
        const float dx = at.x - to.x;
        const float dy = at.y - to.y;
        // This is the squared distance, so the walk ends within 0.00001 stage units of the target.
        // One that starts on its target leaves here without a yield.
        if (dx * dx + dy * dy < 1e-10f)
            break;
        // MoveTowards stops at the target instead of passing it: with 3 units left and a step of 5
        // the body lands on it, and the next test ends the loop.
        const Vector2 next =
            Vector2::MoveTowards(Vector2{at.x, at.y}, to, stageSpeed * KavelEngine::Time::get_deltaTime());
        body->set_localPosition(Vector3{next.x, next.y, at.z});
        co_yield nullptr;
    }
    character->SetWalking(false);
    --walkingCount;
    walks->Remove(character);
}

srt::Enumerator StagePanel::OpeningRoutine()
{
    Character* who = srt::Checked(player);
    Transform* body = who->get_transform().object();
    // What RestoreCharacter needs is read before AttachCharacter and the move to the stand point
    // overwrite it.
    savedParent = body->get_parent().object();
    const Vector3 at = body->get_position();
    savedPosition = Vector2{at.x, at.y};
    savedFacing = who->IsFacingLeft();
    savedLayer = who->get_gameObject()->get_layer();
    SpriteGroup* group = who->GetSpriteGroup();
    if (StageAlive(group))
    {
        savedSortingLayer = group->GetSortingLayerID();
        savedSortingOrder = group->GetSortingOrder();
    }
    AttachCharacter(who);
    body->set_localPosition(Vector3{standPoint.x, standPoint.y, 0.0f});
    // Replaces the order of 1 from AttachCharacter, which puts the player in front of others
    // attached with that order.
    if (StageAlive(group))
        group->SetSortingOrder(100);
    who->SetFacing(false);
    if (StageAlive(animator))
        CharacterAnimator::SetBool(animator, srt::StringNew(names::kPanelOpenBool), true);

    MapCamera* camera = StageMapCamera();
    StageEffect* effect = StageEffectOf(camera);
    if (StageAlive(effect))
        effect->set_enabled(!DebugOptions::IsMobile() && GameSettings::GetEffectsOn());
    KavelEngine::UI::Graphic* dim = StageDim(this);
    if (StageAlive(camera))
    {
        // PopView in ClosingRoutine takes this view back. The camera heads for the saved position
        // because the body itself already stands on the stage.
        camera->PushView();
        camera->SetPanelOffset(false);
        camera->MoveTo(Vector3{savedPosition.x, savedPosition.y, 0.0f});
        camera->SetZoom(cameraZoom);
    }
    const float start = KavelEngine::Time::get_time();
    // The fade takes half a second: at 0.25 s, 2 * t is 0.5 and so is the intensity. The loop goes
    // on while the camera still moves, so isOpen turns true when both are done.
    for (;;)
    {
        co_yield nullptr;
        const float t = KavelEngine::Time::get_time() - start;
        const float intensity = KavelEngine::Mathf::Lerp(0.0f, 1.0f, 2.0f * t);
        StageFade(effect, dim, intensity, Color::Lerp(kClear, dimColour, 2.0f * t));
        const bool moving = StageAlive(camera) && camera->IsMoving();
        if (!moving && intensity >= 1.0f)
            break;
    }
    isOpen = true;
    OnOpened();
}

srt::Enumerator StagePanel::ClosingRoutine()
{
    isOpen = false;
    if (StageAlive(animator))
        CharacterAnimator::SetBool(animator, srt::StringNew(names::kPanelOpenBool), false);
    MapCamera* camera = StageMapCamera();
    StageEffect* effect = StageEffectOf(camera);
    KavelEngine::UI::Graphic* dim = StageDim(this);
    if (StageAlive(camera))
        camera->PopView();
    if (StageAlive(camera) && StageAlive(player) && player->IsOutOfYears())
        camera->SetPanelOffset(false);
    const float start = KavelEngine::Time::get_time();
    // The opening fade in reverse, again half a second. A missing camera counts as not moving,
    // which leaves the fade alone to decide the end.
    for (;;)
    {
        co_yield nullptr;
        const float c = 2.0f * (KavelEngine::Time::get_time() - start);
        const float intensity = KavelEngine::Mathf::Lerp(1.0f, 0.0f, c);
        StageFade(effect, dim, intensity, Color::Lerp(dimColour, kClear, c));
        const bool moving = StageAlive(camera) && camera->IsMoving();
        if (!moving && intensity <= 0.0f)
            break;
    }
    if (StageAlive(effect))
        effect->set_enabled(false);
    // Comes before the event so that Closed handlers find the player back on the map. It also
    // stops this panel's coroutines, this one among them, so nothing below may yield.
    ReleaseCharacters();
    if (Closed != nullptr)
        Closed->Invoke();
    // Cleared last, so a Close call from a Closed handler does not start another closing.
    closeRoutine = nullptr;
}

void StagePanel::AddShownHandler(PanelEventHandler* handler)
{
    CombineHandler(Shown, handler);
}
void StagePanel::RemoveShownHandler(PanelEventHandler* handler)
{
    RemoveHandler(Shown, handler);
}
void StagePanel::AddClosedHandler(PanelEventHandler* handler)
{
    CombineHandler(Closed, handler);
}
void StagePanel::RemoveClosedHandler(PanelEventHandler* handler)
{
    RemoveHandler(Closed, handler);
}
} // namespace kvgame
