// Reads a canvas from arbitrary bytes through the plain, byte-swapped and
// converting readers, checks it, then wakes it nested in a small canvas
// hierarchy, moves it between the lists and runs the frame's canvas steps.
// Stored modes, orders and sizes that do not fit must give a usable canvas.

#include "Fuzz/UIObjectsRead/UIObjectsFuzz.h"

using namespace ui_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartUIFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    UI::Canvas* canvas = Make<UI::Canvas>();
    ReadObjectEveryWay(*canvas, blocks, size, kUIFuzzFlags, [](UI::Canvas& c) { c.CheckConsistency(); });
    {
        UIFuzzHierarchy hierarchy(nullptr, {canvas});
        canvas->CheckConsistency();
        canvas->AwakeAfterLoad(1);
        hierarchy.RunFrame();
        canvas->SetOverrideSorting(!canvas->GetOverrideSorting());
        size_t count = 0;
        const float* edges = EdgeValues(count);
        for (size_t i = 0; i < count; ++i)
        {
            canvas->SetScaleFactor(edges[i]);
            canvas->SetReferencePixelsPerUnit(edges[i]);
            canvas->SetSortingOrder(static_cast<int32_t>(i) * 30000);
        }
        hierarchy.target->QueryTransform()->SetParent(nullptr);
        hierarchy.RunFrame();
        WriteObjectBytes(*canvas, kUIFuzzFlags);
    }
    return 0;
}
