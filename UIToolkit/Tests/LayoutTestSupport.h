/*
 * Fake components take the place of real layout elements and controllers: SizeElement answers size
 * queries from a plain array, and LayoutSpy and its subclasses record the set passes. Their
 * calculate and set methods append to g_LayoutCalls, so one vector shows the order across both
 * kinds. The queue helpers read and empty the rebuild queue of the CanvasUpdateRegistry instance,
 * which outlives a single test.
 */
#pragma once

// Layout participants the UI toolkit's tests share: they log their passes.
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <string>
#include <vector>

namespace uitest
{
extern std::vector<std::string> g_LayoutCalls;
// Initialised by the expression that declares the test image, so fixtures assert it before they
// create these classes.
extern const bool g_LayoutImagesAtStart;

// Sizes as set by the test: min, preferred, flexible width, then heights.
struct SizeElement : KavelEngine::MonoBehaviour
{
    KV_CLASS(SizeElement);
    float values[6];
    int32_t priority;

    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    float get_minWidth() { return values[0]; }
    float get_preferredWidth() { return values[1]; }
    float get_flexibleWidth() { return values[2]; }
    float get_minHeight() { return values[3]; }
    float get_preferredHeight() { return values[4]; }
    float get_flexibleHeight() { return values[5]; }
    int32_t get_layoutPriority() { return priority; }
};

struct LayoutSpy : KavelEngine::MonoBehaviour
{
    KV_CLASS(LayoutSpy);
    void SetLayoutHorizontal();
    void SetLayoutVertical();
};
struct GroupSpy : LayoutSpy
{
    KV_CLASS(GroupSpy);
};
struct SelfSpy : LayoutSpy
{
    KV_CLASS(SelfSpy);
};

KavelEngine::UI::LayoutElement* AddLayoutElement(UiNode* node, const char* name, bool enabled = true);
int32_t QueuedLayoutCount();
void DrainLayoutQueue();
} // namespace uitest
