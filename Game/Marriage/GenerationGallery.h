#pragma once

// The two-page panel of what the family has unlocked: page 0 the places,
// each from a generation on, page 1 the town types; and the toasts that
// announce the places a new generation unlocks.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct Sprite;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct PanelAnimator;
struct TileSettings;

struct GenerationGallery : KavelEngine::MonoBehaviour
{
    KV_CLASS(GenerationGallery);
    static constexpr int32_t kAnnouncedFrom = 2;
    static constexpr int32_t kAnnouncedUpTo = 10;
    KavelEngine::GameObject* page0Root;
    KavelEngine::GameObject* page1Root;
    KavelEngine::GameObject* tab0;
    KavelEngine::GameObject* tab1;
    int32_t page;
    KavelEngine::Component* pageLabel;
    PanelAnimator* animator;
    static inline KavelEngine::Component* defaultEntry0 = nullptr;
    static inline KavelEngine::Component* defaultEntry1 = nullptr;

    void ctor() { page = -1; }
    int32_t GetPage() { return page; }
    void SetPage(int32_t value)
    {
        if (value != page)
            page = value;
    }
    PanelAnimator* GetAnimator() { return animator; }
    void SetAnimator(PanelAnimator* value) { animator = value; }
    void Awake();
    void Toggle(int32_t value);
    void ShowPage0();
    void ShowPage1();
    void Close();
    void AnnounceUnlocks();
};

struct GalleryEntry : KavelEngine::MonoBehaviour
{
    KV_CLASS(GalleryEntry);
    KavelEngine::GameObject* placePrefab;
    TileSettings* requirement;
    KavelEngine::UI::Image* icon;
    KavelEngine::UI::Text* generationLabel;
    KavelEngine::UI::Text* detailsTitle;
    KavelEngine::UI::Text* detailsText;
    KavelEngine::UI::Text* detailsCaption;
    KavelEngine::UI::Image* detailsPicture;
    bool isDefault;
    KavelEngine::Sprite* lockedSprite;

    void Awake();
    void Refresh();
    KavelEngine::Sprite* GetSprite();
    void OnClick();
    void ShowDetails();
    int32_t GetRequiredGeneration();
};

void RegisterGallery(srt::ImageBuilder& image);
} // namespace kvgame
