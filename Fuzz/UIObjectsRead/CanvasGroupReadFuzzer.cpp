// Reads a canvas group from arbitrary bytes through the plain, byte-swapped
// and converting readers, checks it, then wakes it inside a small canvas
// hierarchy and reads the alphas below it. A stored alpha out of range is
// clamped on the check; NaN stays as it is and must not crash.

#include "Fuzz/UIObjectsRead/UIObjectsFuzz.h"

using namespace ui_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartUIFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    UI::CanvasGroup* group = Make<UI::CanvasGroup>();
    ReadObjectEveryWay(*group, blocks, size, kUIFuzzFlags, [](UI::CanvasGroup& g) { g.CheckConsistency(); });
    {
        UIFuzzHierarchy hierarchy(nullptr, {group});
        group->AwakeAfterLoad(1);
        bool cut = false;
        volatile float alpha = UI::GetGroupAlpha(hierarchy.leaf->QueryTransform(), nullptr, cut);
        (void)alpha;
        size_t count = 0;
        const float* edges = EdgeValues(count);
        for (size_t i = 0; i < count; ++i)
            group->SetAlpha(edges[i]);
        group->SetEnabled(!group->GetEnabled());
        hierarchy.RunFrame();
        WriteObjectBytes(*group, kUIFuzzFlags);
    }
    return 0;
}
