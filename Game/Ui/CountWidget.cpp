/*
 * Shows whole-number ranges as rows of text and rolls random values from them. A widget finds its
 * label, marker and panel in Awake, and each change of its count or maximum rewrites the marker
 * through Refresh. The list makes widgets from a prefab, keeps them in its own collection and
 * works on them as a group: Roll draws one value per row, writes it over the range text and
 * returns the sum. The marker is known only as a component, so its operations are reached by name
 * rather than by a typed call.
 */
#include "Game/Ui/CountWidget.h"

#include "Game/Ui/StageNames.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/PanelAnimator.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
namespace
{
using KavelEngine::Ref;
using KavelEngine::UI::Text;
} // namespace

// Rolls write every row's text each tick: the operation is looked up once
// per marker class.
void Marker::SetText(KavelEngine::Component* marker, srt::String* text)
{
    // The cache holds one class at a time. A marker of another class replaces the entry, so mixing
    // marker classes stays correct but brings the lookup back at each switch.
    static const srt::Class* s_Class = nullptr;
    static const srt::Method* s_Method = nullptr;
    void* args[] = {text};
    // This test must come before klass is read. It also makes a widget that found no marker a
    // harmless target for Refresh and Roll.
    if (Ref<KavelEngine::Component>(marker) == nullptr)
        return;
    if (marker->klass != s_Class)
    {
        s_Method = srt::ClassGetMethodByName(marker->klass, "SetText", 1, srt::kLookupInstanceOnly);
        // The class is stored even when the lookup gave null, so a class without the operation is
        // not searched again here; it goes to CallByName each time.
        s_Class = marker->klass;
    }
    if (s_Method == nullptr)
    {
        CallByName(marker, "SetText", args, 1); // reports the missing operation
        return;
    }
    // The invoke hands an exception back through this pointer instead of raising it, so it is
    // raised again here and reaches the caller as from a direct call.
    srt::Object* exception = nullptr;
    srt::MethodInvoke(s_Method, marker, args, &exception, false);
    if (exception != nullptr)
        srt::RaiseException(exception);
}

void Marker::SetSprite(KavelEngine::Component* marker, KavelEngine::Sprite* sprite)
{
    void* args[] = {sprite};
    CallByName(marker, "SetSprite", args, 1);
}

void CountWidget::Awake()
{
    label = ChildComponentByName<Text>(this, names::kCountLabel).object();
    marker = static_cast<KavelEngine::Behaviour*>(ComponentInChildrenByName(this, names::kFocusHighlightType));
    panel = GetComponent<PanelAnimator>().object();
}

srt::String* CountWidget::GetLabelText()
{
    return Ref<KavelEngine::Component>(label) != nullptr ? static_cast<Text*>(label)->get_text() : nullptr;
}

void CountWidget::SetLabelText(srt::String* value)
{
    if (Ref<KavelEngine::Component>(label) != nullptr)
        static_cast<Text*>(label)->set_text(value);
}

// SetCount and SetMax each redraw at once. When both change, the text shows the new count with the
// old maximum until the second call, so make both calls before yielding.
void CountWidget::SetCount(int32_t value)
{
    count = value;
    Refresh();
}

void CountWidget::SetMax(int32_t value)
{
    maximum = value;
    Refresh();
}

// The high end is built first and stands alone when the ends are equal: 5 and 5 give "5", while 2
// and 5 give 2, the separator, then 5.
srt::String* CountWidget::RangeText(int32_t low, int32_t high)
{
    srt::String* text = srt::NumberToString(high);
    if (low != high)
        text = srt::StringOps::Concat(srt::NumberToString(low), srt::StringNew(names::kCountSeparator), text);
    return text;
}

// Also brings the range text back after a Roll, which overwrites the marker but leaves count and
// maximum as they were.
void CountWidget::Refresh()
{
    Marker::SetText(marker, RangeText(count, maximum));
}

// Every other method of the list uses this collection without a null check, so Awake has to run
// before them.
void CountWidgetList::Awake()
{
    widgets = kvapi::NewObject<CountWidgetItems>();
    widgets->ctor();
}

// A list without its prefab adds nothing, so a fight goes on without rows.
CountWidget* CountWidgetList::AddWidget()
{
    if (Ref<KavelEngine::GameObject>(widgetPrefab) == nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("The count widget list has no widget prefab."));
        return nullptr;
    }
    Ref<KavelEngine::GameObject> made = KavelEngine::Object::Instantiate(srt::Checked(widgetPrefab));
    CountWidget* widget = srt::Checked(made->GetComponent<CountWidget>().object());
    widget->get_transform()->SetParent(get_transform().object(), true);
    // Local scale is relative to the parent, so it is set after SetParent; the other way round,
    // the move could change it again.
    widget->get_transform()->set_localScale(KavelEngine::Vector3{1.0f, 1.0f, 1.0f});
    widgets->Add(widget);
    return widget;
}

// Destroys the game objects first, while the list can still reach them, and then forgets the
// entries. An entry that is already gone is skipped.
void CountWidgetList::Clear()
{
    for (int32_t i = 0; i < widgets->get_Count(); ++i)
        if (CountWidget* widget = widgets->get_Item(i); Ref<CountWidget>(widget) != nullptr)
            KavelEngine::Object::Destroy(widget->get_gameObject().object());
    widgets->Clear();
}

bool CountWidgetList::HasOpenRange()
{
    for (int32_t i = 0; i < widgets->get_Count(); ++i)
        if (CountWidget* widget = widgets->get_Item(i); widget->GetCount() != widget->GetMax())
            return true;
    return false;
}

// The drawn values live only in the marker texts and in the returned sum. A caller that rolls
// repeatedly must keep the last result, since that is the one left on screen.
int32_t CountWidgetList::Roll()
{
    int32_t sum = 0;
    for (int32_t i = 0; i < widgets->get_Count(); ++i)
    {
        CountWidget* widget = widgets->get_Item(i);
        // The added 1 lets the maximum itself be drawn: a range of 2 to 5 asks for Range(2, 6),
        // and 5 to 5 asks for Range(5, 6), which can only give 5.
        const int32_t value = KavelEngine::Random::Range(widget->GetCount(), widget->GetMax() + 1);
        Marker::SetText(widget->GetMarker(), srt::NumberToString(value));
        sum += value;
    }
    return sum;
}

int32_t CountWidgetList::SumOfCounts()
{
    int32_t sum = 0;
    for (int32_t i = 0; i < widgets->get_Count(); ++i)
        sum += widgets->get_Item(i)->GetCount();
    return sum;
}

// The strings are the names by which scripts and name lookups find the members, so renaming a C++
// member leaves them valid, while changing a string does not.
void CountWidget::RegisterClass(srt::ClassBuilder<CountWidget>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&CountWidget::count>("count", srt::Private);
    c.field<&CountWidget::maximum>("maximum", srt::Private);
    c.field<&CountWidget::label>("label", srt::Private);
    c.field<&CountWidget::marker>("marker", srt::Private);
    c.field<&CountWidget::panel>("panel", srt::Private);
    c.method<&CountWidget::Awake>("Awake", srt::Private);
    c.method<&CountWidget::GetLabelText>("GetLabelText");
    c.method<&CountWidget::SetLabelText>("SetLabelText");
    c.method<&CountWidget::GetMarker>("GetMarker");
    c.method<&CountWidget::SetMarker>("SetMarker");
    c.method<&CountWidget::GetPanel>("GetPanel");
    c.method<&CountWidget::SetPanel>("SetPanel");
    c.method<&CountWidget::GetCount>("GetCount");
    c.method<&CountWidget::GetMax>("GetMax");
    c.method<&CountWidget::SetCount>("SetCount");
    c.method<&CountWidget::SetMax>("SetMax");
    c.method<&CountWidget::Refresh>("Refresh");
}

void CountWidgetList::RegisterClass(srt::ClassBuilder<CountWidgetList>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&CountWidgetList::widgetPrefab>("widgetPrefab");
    c.field<&CountWidgetList::widgets>("widgets", srt::Private);
    c.method<&CountWidgetList::Awake>("Awake", srt::Private);
    c.method<&CountWidgetList::GetWidgets>("GetWidgets");
    c.method<&CountWidgetList::SetWidgets>("SetWidgets");
    c.method<&CountWidgetList::AddWidget>("AddWidget");
    c.method<&CountWidgetList::Clear>("Clear");
    c.method<&CountWidgetList::HasOpenRange>("HasOpenRange");
    c.method<&CountWidgetList::Roll>("Roll");
}

void RegisterCountWidgets(srt::ImageBuilder& image)
{
    image.add<CountWidget>("", "CountWidget");
    image.add_generic<CountWidgetItems>();
    image.add<CountWidgetList>("", "CountWidgetList");
}
} // namespace kvgame
