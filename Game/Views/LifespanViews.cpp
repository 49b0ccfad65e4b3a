/*
 * Shows lifespans and whole numbers on HUD widgets. A bound value arrives through UpdateView,
 * while a lifespan bound as the source itself is followed by a years-left handler; both paths end
 * in the virtual Show, which the bar and the label override. The base class holds the followed
 * lifespan and its handler, and the handler must be taken off before another lifespan is followed
 * or the view goes away.
 */
#include "Game/Views/LifespanViews.h"

#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/TileText.h"
#include "Game/Ui/ScaleBounce.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Text.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::UI::Graphic;
using KavelEngine::UI::Slider;
using KavelEngine::UI::Text;

namespace
{
// More years than this show plainly; at and below, the label warns.
constexpr int32_t kWarningYears = 10;

// Null for a null value and for an object of another class, so callers need a single test. The
// null test has to come before the class is read.
Lifespan* AsLifespan(srt::Object* value)
{
    return value != nullptr && srt::ClassIsSubclassOf(value->klass, srt::ClassOf<Lifespan>())
               ? static_cast<Lifespan*>(value)
               : nullptr;
}

srt::String* Decimal(int32_t value)
{
    return srt::ObjectToString(srt::Box(value));
}
} // namespace

void LifespanView::UpdateView_impl(srt::Object* value)
{
    Show(AsLifespan(value));
}

// A lifespan bound directly is shown at once and followed; any other source
// speaks through its notifications.
void LifespanView::OnSourceSet_impl(srt::Object* newSource)
{
    // Three cases: a lifespan is followed and shown, null stops the following and clears the view,
    // and another kind of object only stops the following, leaving the display as it is until its
    // first notification.
    Lifespan* lifespan = AsLifespan(newSource);
    Follow(lifespan);
    if (lifespan != nullptr || newSource == nullptr)
        Show(lifespan);
}

void LifespanView::Follow(Lifespan* lifespan)
{
    // Made once and kept, so that removal hands over the same delegate that was added. The method
    // is found by its registered name and its one parameter, so a rename must also reach
    // RegisterClass and this string.
    if (yearsHandler == nullptr)
        yearsHandler = static_cast<YearsLeftChangedHandler*>(srt::DelegateNew(
            srt::ClassOf<YearsLeftChangedHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<LifespanView>(), "OnYearsLeftChanged", 1, srt::kLookupInstanceOnly)));
    // The old lifespan is released before the field is overwritten, as nothing else remembers it.
    // Following the same lifespan again removes and re-adds the handler, so it isn't registered
    // twice.
    if (Ref<Lifespan>(shown) != nullptr)
        shown->RemoveYearsLeftChangedHandler(yearsHandler);
    shown = lifespan;
    if (Ref<Lifespan>(shown) != nullptr)
        shown->AddYearsLeftChangedHandler(yearsHandler);
}

void LifespanView::OnYearsLeftChanged(int32_t)
{
    // The number passed in is ignored: Show reads the years and all else it needs from the
    // lifespan itself.
    if (Ref<Lifespan>(shown) != nullptr)
        Show(shown);
}

void LifespanView::OnDestroy()
{
    // Takes the handler off, so a lifespan that outlives this view no longer calls it.
    Follow(nullptr);
}

void LifespanBar::Awake()
{
    BoundView::Awake();
    slider = GetComponent<Slider>().object();
    label = GetComponent<Text>().object();
    // Blank until the first Show, so no placeholder text from the scene appears.
    if (Ref<Text>(label) != nullptr)
        label->set_text(srt::StringNew(""));
}

// Years left / age, then the generation while a game runs.
void LifespanBar::Show_impl(Lifespan* lifespan)
{
    const bool has = Ref<Lifespan>(lifespan) != nullptr;
    if (Ref<Slider>(slider) != nullptr)
    {
        // The range goes before the value, because a slider clamps its value to the current range.
        // Going from a maximum of 50 to one of 80 with 70 years left, the other order would stop
        // at 50.
        slider->set_maxValue(has ? static_cast<float>(lifespan->GetMaxTotalYears()) : 0.0f);
        slider->set_value(has ? static_cast<float>(lifespan->GetYearsLeft()) : 0.0f);
    }
    if (Ref<Text>(label) == nullptr)
        return;
    if (!has)
    {
        label->set_text(srt::StringNew(""));
        return;
    }
    // With 30 years left at age 25 this gives 30, the separator, then 25.
    srt::String* text = srt::StringOps::Concat(Decimal(lifespan->GetYearsLeft()),
                                               srt::StringNew(names::kLifespanSeparator), Decimal(lifespan->GetAge()));
    if (MainGameController* controller = MainGameController::GetInstance();
        Ref<MainGameController>(controller) != nullptr)
    {
        // The pattern is localized text, so it is formatted through FormatOrFallback, which also
        // receives the bare pattern, and not by a direct Format call.
        srt::String* pattern = TermLookup::Get(srt::StringNew(names::kTermGeneration));
        srt::Object* generation = srt::Box(controller->GetGeneration());
        srt::String* generationText = FormatOrFallback(
            [&] { return srt::StringOps::Format(pattern, generation); }, pattern,
            [](const std::string& message) { return message + " (the generation text)"; });
        text = srt::StringOps::Concat(text, srt::StringNew(names::kLifespanGenerationSeparator), generationText);
    }
    label->set_text(text);
}

void LifespanLabel::ctor()
{
    BoundViewOf<srt::Object*>::ctor();
    // A default only; the field is registered as public, so a value set in the scene can replace
    // it.
    warningColor = KavelEngine::Color{1.0f, 0.5f, 0.5f, 1.0f};
}

void LifespanLabel::Awake()
{
    BoundView::Awake();
    // Parts already set are kept. The graphic and the bounce are looked for on this object, the
    // text also among its children.
    if (Ref<Graphic>(graphic) == nullptr)
        graphic = GetComponent<Graphic>().object();
    if (Ref<Text>(text) == nullptr)
        text = GetComponentInChildren<Text>(true).object();
    if (Ref<ScaleBounce>(scaleBounce) == nullptr)
        scaleBounce = GetComponent<ScaleBounce>().object();
}

// Plain with one bounce while many years are left; the warning colour and a
// bounce that keeps going at ten or fewer.
void LifespanLabel::Show_impl(Lifespan* lifespan)
{
    if (Ref<Lifespan>(lifespan) == nullptr)
    {
        // Only the number is cleared; colour and bounce keep their last state until a lifespan is
        // shown again.
        if (Ref<Text>(text) != nullptr)
            text->set_text(nullptr);
        return;
    }
    const int32_t left = lifespan->GetYearsLeft();
    if (Ref<Text>(text) != nullptr)
        text->set_text(Decimal(left));
    // An absolute lifespan never warns, whatever its years. Otherwise 11 years left are plain and
    // 10 warn.
    const bool plain = lifespan->absolute || left > kWarningYears;
    if (Ref<Graphic>(graphic) != nullptr)
        graphic->set_color(plain ? KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f} : warningColor);
    if (Ref<ScaleBounce>(scaleBounce) == nullptr)
        return;
    if (plain)
    {
        // A loop left from an earlier warning is stopped before the single bounce starts.
        scaleBounce->StopLoop();
        (void)scaleBounce->Play();
    }
    else
        (void)scaleBounce->PlayLoop();
}

void ValueBarView::Awake()
{
    BoundView::Awake();
    bar = GetComponent<Slider>().object();
}

void ValueBarView::OnValueChanged(int32_t value)
{
    // Only the value is set here; the bar's range is left to the slider's own settings.
    if (Ref<Slider>(bar) != nullptr)
        bar->set_value(static_cast<float>(value));
}

void LifespanView::RegisterClass(srt::ClassBuilder<LifespanView>& c)
{
    c.extends<BoundViewOf<srt::Object*>>();
    c.field<&LifespanView::shown>("shown", srt::Private | srt::NotSerialized);
    c.field<&LifespanView::yearsHandler>("yearsHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&LifespanView::UpdateView_impl>("UpdateView");
    c.virtual_method<&LifespanView::OnSourceSet_impl>("OnSourceSet");
    c.virtual_method<&LifespanView::Show_impl>("Show");
    // Follow looks this method up by name, so it has to stay registered although it is private.
    c.method<&LifespanView::OnYearsLeftChanged>("OnYearsLeftChanged", srt::Private);
    c.method<&LifespanView::OnDestroy>("OnDestroy", srt::Private);
}

void LifespanBar::RegisterClass(srt::ClassBuilder<LifespanBar>& c)
{
    c.extends<LifespanView>();
    c.field<&LifespanBar::slider>("slider", srt::Private);
    c.field<&LifespanBar::label>("label", srt::Private);
    c.method<&LifespanBar::Awake>("Awake", srt::Private);
    // Registered under the base's name, so that a Show call made by LifespanView reaches this
    // override.
    c.virtual_method<&LifespanBar::Show_impl>("Show");
}

void LifespanLabel::RegisterClass(srt::ClassBuilder<LifespanLabel>& c)
{
    c.extends<LifespanView>();
    c.field<&LifespanLabel::warningColor>("warningColor");
    c.field<&LifespanLabel::graphic>("graphic");
    c.field<&LifespanLabel::text>("text", srt::Private);
    c.field<&LifespanLabel::scaleBounce>("scaleBounce", srt::Private);
    c.constructor<&LifespanLabel::ctor>();
    c.method<&LifespanLabel::Awake>("Awake", srt::Private);
    c.virtual_method<&LifespanLabel::Show_impl>("Show");
}

void ValueBarView::RegisterClass(srt::ClassBuilder<ValueBarView>& c)
{
    c.extends<BoundViewOf<int32_t>>();
    c.field<&ValueBarView::bar>("bar", srt::Private);
    c.method<&ValueBarView::Awake>("Awake", srt::Private);
    c.virtual_method<&ValueBarView::UpdateView_impl>("UpdateView");
    c.method<&ValueBarView::OnValueChanged>("OnValueChanged");
}

void RegisterLifespanViews(srt::ImageBuilder& image)
{
    // The base comes before the bar and the label that extend it.
    image.add<LifespanView>("", "LifespanView");
    image.add<LifespanBar>("", names::kLifespanBarType);
    image.add<LifespanLabel>("", names::kLifespanLabelType);
    image.add<ValueBarView>("", "ValueBarView");
}
} // namespace kvgame
