// Reads a rect transform from arbitrary bytes through the plain,
// byte-swapped and converting readers, checks it, then wakes it inside a
// small canvas hierarchy, lays out the subtree and runs the frame's canvas
// steps. Input: the object. Stored values are kept as given (NaN and
// infinite ones too) and must never crash or hang propagation.

#include "Fuzz/UIObjectsRead/UIObjectsFuzz.h"

using namespace ui_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartUIFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    UI::RectTransform* rect = Make<UI::RectTransform>();
    ReadObjectEveryWay(*rect, blocks, size, kUIFuzzFlags, [](UI::RectTransform& r) { r.CheckConsistency(); });
    UIFuzzHierarchy hierarchy(rect, {});
    rect->AwakeAfterLoad(1);
    hierarchy.RunFrame();
    size_t count = 0;
    const float* edges = EdgeValues(count);
    for (size_t i = 0; i < count; ++i)
    {
        rect->SetSizeDelta(Vector2f(edges[i], 10));
        rect->SetLocalPosition(Vector3f(edges[i], 0, 0));
    }
    hierarchy.RunFrame();
    WriteObjectBytes(*rect, kUIFuzzFlags);
    return 0;
}
