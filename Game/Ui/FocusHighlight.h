#pragma once

// A small screen-space marker on a HUD canvas (icon, outlined label, scale
// bounce) pinned to a target in the world or on the HUD and moved between
// targets with short eased animations. Its size is a fraction of the
// canvas's reference resolution.
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

namespace KavelEngine
{
struct Camera;
struct Coroutine;
struct RectTransform;
struct Sprite;
struct Transform;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct Item;
struct ScaleBounce;

struct FocusHighlight : KavelEngine::MonoBehaviour
{
    KV_CLASS(FocusHighlight);
    // Each eased part of a movement takes a quarter second.
    static constexpr float kTimeScale = 4.0f;

    KavelEngine::Vector2 sizeFraction;
    bool startHidden;
    KavelEngine::Vector2 offset;
    KavelEngine::Ref<KavelEngine::RectTransform> rectTransform;
    KavelEngine::Vector2 referenceResolution;
    KavelEngine::Ref<KavelEngine::UI::Image> iconImage;
    KavelEngine::Ref<KavelEngine::UI::Text> label;
    KavelEngine::Ref<KavelEngine::Behaviour> labelOutline;
    KavelEngine::Coroutine* moveRoutine;
    KavelEngine::Ref<KavelEngine::Transform> followTarget;
    KavelEngine::Ref<KavelEngine::Camera> uiCamera;
    KavelEngine::Ref<ScaleBounce> bounce;

    void ctor();
    KavelEngine::Sprite* GetSprite();
    void SetSprite(KavelEngine::Sprite* value);
    KavelEngine::Color GetIconColor();
    void SetIconColor(KavelEngine::Color value);
    srt::String* GetText();
    void SetText(srt::String* value);
    KavelEngine::Color GetTextColor();
    void SetTextColor(KavelEngine::Color value);
    bool IsOutlineEnabled();
    void SetOutlineEnabled(bool value);
    KavelEngine::Camera* GetUiCamera() { return uiCamera.object(); }
    void SetUiCamera(KavelEngine::Camera* value) { uiCamera = value; }
    ScaleBounce* GetBounce() { return bounce.object(); }
    void SetBounce(ScaleBounce* value) { bounce = value; }
    KavelEngine::Vector2 GetSize() { return sizeFraction; }
    void SetSize(float width, float height);
    void Awake();
    void OnEnable();
    void Start();
    void ShowItem(Item* item);
    void ApplySize(float width, float height);
    KavelEngine::Coroutine* GrowIn(KavelEngine::Transform* target);
    KavelEngine::Coroutine* ShrinkOut(KavelEngine::Transform* target);
    KavelEngine::Coroutine* FollowTarget(KavelEngine::Transform* target);
    KavelEngine::Coroutine* MoveTo(KavelEngine::Transform* target, float dx, float dy);
    KavelEngine::Vector3 WorldToCanvas(KavelEngine::Vector3 point);

private:
    KavelEngine::Coroutine* Restart(srt::Enumerator routine);
    // The marker at `point`, passed through the cameras when the target is on another layer.
    void PlaceFor(KavelEngine::Transform* target, KavelEngine::Vector3 point);
    srt::Enumerator GrowRoutine(KavelEngine::Transform* target);
    srt::Enumerator ShrinkRoutine(KavelEngine::Transform* target);
    srt::Enumerator FollowRoutine(KavelEngine::Transform* target);
    srt::Enumerator MoveRoutine(KavelEngine::Transform* target, float dx, float dy);
};
} // namespace kvgame
