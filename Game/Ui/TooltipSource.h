#pragma once

// The text an object explains itself with: hovered on desktop builds, or
// held for a tenth of a second on mobile builds, it shows in the scene's one
// tooltip box, above the object or beside it.
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector2.h"

namespace KavelEngine
{
struct Camera;
struct Coroutine;
struct RectTransform;
namespace UI
{
struct Text;
}
} // namespace KavelEngine

namespace kvgame
{
struct TooltipSource : KavelEngine::MonoBehaviour
{
    KV_CLASS(TooltipSource);
    static constexpr float kHoldSeconds = 0.1f;
    srt::String* text;
    bool localize;
    KavelEngine::Component* trigger;
    float sideOffset;

    srt::String* GetText() { return text; }
    void SetText(srt::String* value) { text = value; }
    void Awake();
    void ShowTooltip();
    void OnPointerEnter(srt::Object* eventData);
    void OnShowRequest(srt::Object* eventData);
    void OnPointerExit(srt::Object* eventData);
    void OnPointerDown(srt::Object* eventData);
    srt::Enumerator HoldRoutine();
};

struct Tooltip : KavelEngine::MonoBehaviour
{
    KV_CLASS(Tooltip);
    static constexpr float kOffscreenX = -100000.0f;
    static inline Tooltip* instance = nullptr;
    KavelEngine::RectTransform* rectTransform;
    KavelEngine::UI::Text* label;
    KavelEngine::Camera* viewCamera;

    static bool IsVisible();
    static KavelEngine::Coroutine* Show(srt::String* text, KavelEngine::Vector2 position, float sideOffset);
    static void Hide();
    KavelEngine::Coroutine* ShowAt(srt::String* text, KavelEngine::Vector2 position, float sideOffset);
    void Awake();
    void Update();
    srt::Enumerator PlaceRoutine(KavelEngine::Vector2 position, float sideOffset);

    // The centre of a box of `size` for an object at `position` in a view of
    // `viewSize` centred on `viewCentre`: above the object inside the view,
    // or beside it when it does not fit above or a side offset is asked.
    static KavelEngine::Vector2 Place(KavelEngine::Vector2 size, KavelEngine::Vector2 position,
                                      KavelEngine::Vector2 viewCentre, KavelEngine::Vector2 viewSize,
                                      float sideOffset);
};

void RegisterTooltip(srt::ImageBuilder& image);
} // namespace kvgame
