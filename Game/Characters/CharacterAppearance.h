#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
// Raised after a part's sprite or colour changed.
struct AppearanceChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(AppearanceChangedHandler);
    void Invoke();
};

struct Equipment;

// A character drawn as a stack of sprite renderers, one per body part, in
// hierarchy order: their sprites and tints, the eye blink, copying a whole
// look and its record in saved games.
struct CharacterAppearance : KavelEngine::MonoBehaviour
{
    KV_CLASS(CharacterAppearance);
    // The parts with a fixed role.
    static constexpr int32_t kSkinPart = 10;
    static constexpr int32_t kHairPart = 22;
    static constexpr int32_t kEyesOpenPart = 13;
    static constexpr int32_t kEyesClosedPart = 14;
    using RendererArray = srt::Array<KavelEngine::Ref<KavelEngine::SpriteRenderer>>;
    RendererArray* renderers;
    bool blinking;
    KavelEngine::Coroutine* blinkRoutine;
    AppearanceChangedHandler* Changed;

    void Awake();
    void OnEnable();
    void OnDisable();
    KavelEngine::SpriteRenderer* GetPart(int32_t part);
    int32_t GetPartCount();
    void SetPartSprite(int32_t part, KavelEngine::Sprite* sprite);
    void SetPartColor(int32_t part, KavelEngine::Color color);
    KavelEngine::Color GetSkinColor();
    void SetSkinColor(KavelEngine::Color color);
    KavelEngine::Color GetHairColor();
    void SetHairColor(KavelEngine::Color color);
    bool IsBlinking() { return blinking; }
    void SetBlinking(bool value);
    // Worn equipment of a slot on its parts: 0 on part 24, 1 on 9, 2 on 26
    // (part 27 shown only when the piece does not hide it), 3 on part 1.
    void ShowEquipment(int32_t slot, Equipment* piece);
    void SetAllBlack();
    void SetAllWhite();
    void CopyFrom(CharacterAppearance* other);
    bool IsOfKind(int32_t kind);
    srt::Array<int8_t>* GetPartSpriteIds();
    srt::Array<KavelEngine::Color32>* GetPartColors();
    void ApplySaved(srt::Array<int8_t>* ids, srt::Array<KavelEngine::Color32>* colors);
    void Write(srt::BinaryWriter* writer);
    void Read(srt::BinaryReader* reader);
    void AddChangedHandler(AppearanceChangedHandler* handler);
    void RemoveChangedHandler(AppearanceChangedHandler* handler);
    srt::Enumerator BlinkLoop();

private:
    void FindRenderers();
    void ShowEyes(bool open);
    void SetAllColors(KavelEngine::Color color);
    void RaiseChanged();
};
} // namespace kvgame
