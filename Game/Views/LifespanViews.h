#pragma once

// The HUD's views of a lifespan (a bar with its label, and the years-left
// number that warns in old age) and the bar view of a whole-number property.
#include "Game/Ui/BoundView.h"

namespace KavelEngine::UI
{
struct Graphic;
struct Slider;
struct Text;
} // namespace KavelEngine::UI

namespace kvgame
{
struct Lifespan;
struct YearsLeftChangedHandler;

// Shown from a character's lifespan notifications, or from a lifespan bound
// directly, whose years-left changes it then follows.
struct LifespanView : BoundViewOf<srt::Object*>
{
    KV_CLASS(LifespanView);
    Lifespan* shown; // a lifespan bound directly, not through its owner
    YearsLeftChangedHandler* yearsHandler;

    void UpdateView_impl(srt::Object* value);
    void OnSourceSet_impl(srt::Object* newSource);
    void OnYearsLeftChanged(int32_t yearsLeft);
    void OnDestroy();
    void Show_impl(Lifespan*) {}
    KV_VIRTUAL(void, Show, (Lifespan * lifespan), (lifespan));

private:
    void Follow(Lifespan* lifespan);
};

struct LifespanBar : LifespanView
{
    KV_CLASS(LifespanBar);
    KavelEngine::UI::Slider* slider;
    KavelEngine::UI::Text* label;

    void Awake();
    void Show_impl(Lifespan* lifespan);
};

struct LifespanLabel : LifespanView
{
    KV_CLASS(LifespanLabel);
    KavelEngine::Color warningColor;
    KavelEngine::UI::Graphic* graphic;
    KavelEngine::UI::Text* text;
    ScaleBounce* scaleBounce;

    void ctor();
    void Awake();
    void Show_impl(Lifespan* lifespan);
};

struct ValueBarView : BoundViewOf<int32_t>
{
    KV_CLASS(ValueBarView);
    KavelEngine::UI::Slider* bar;

    void Awake();
    void UpdateView_impl(int32_t value) { OnValueChanged(value); }
    void OnValueChanged(int32_t value);
};

void RegisterLifespanViews(srt::ImageBuilder& image);
} // namespace kvgame
