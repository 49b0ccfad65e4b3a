#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct Sprite;
} // namespace KavelEngine

namespace kvgame
{
struct PanelAnimator;

// A range of whole numbers, from the count to the maximum, written on the
// marker among its children, with a label.
struct CountWidget : KavelEngine::MonoBehaviour
{
    KV_CLASS(CountWidget);
    int32_t count;
    int32_t maximum;
    KavelEngine::Component* label;  // UI text
    KavelEngine::Behaviour* marker; // the value's FocusHighlight
    PanelAnimator* panel;

    void Awake();
    srt::String* GetLabelText();
    void SetLabelText(srt::String* value);
    KavelEngine::Behaviour* GetMarker() { return marker; }
    void SetMarker(KavelEngine::Behaviour* value) { marker = value; }
    PanelAnimator* GetPanel() { return panel; }
    void SetPanel(PanelAnimator* value) { panel = value; }
    int32_t GetCount() { return count; }
    int32_t GetMax() { return maximum; }
    void SetCount(int32_t value);
    void SetMax(int32_t value);
    void Refresh();
    // The text a range shows: the maximum alone when the count equals it.
    static srt::String* RangeText(int32_t count, int32_t maximum);
};

using CountWidgetItems = srt::List<CountWidget*>;

// Count widgets spawned under the list, rolled together.
struct CountWidgetList : KavelEngine::MonoBehaviour
{
    KV_CLASS(CountWidgetList);
    KavelEngine::GameObject* widgetPrefab;
    CountWidgetItems* widgets;

    void Awake();
    CountWidgetItems* GetWidgets() { return widgets; }
    void SetWidgets(CountWidgetItems* value) { widgets = value; }
    CountWidget* AddWidget();
    void Clear();
    bool HasOpenRange();
    // Each widget shows a value drawn from its range; the sum of them.
    int32_t Roll();
    // The sum of the counts, which is what a list without open ranges rolls.
    int32_t SumOfCounts();
};

// The marker members the game calls, reached by their scripting names.
struct Marker
{
    static void SetText(KavelEngine::Component* marker, srt::String* text);
    static void SetSprite(KavelEngine::Component* marker, KavelEngine::Sprite* sprite);
};

void RegisterCountWidgets(srt::ImageBuilder& image);
} // namespace kvgame
