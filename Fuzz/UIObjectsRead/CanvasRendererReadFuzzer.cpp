// Reads a canvas renderer from arbitrary bytes through the plain,
// byte-swapped and converting readers (only its component part is stored),
// checks it, then wakes it in a small canvas hierarchy, attaches it, feeds
// it edge values and moves it out of the canvas and back, syncing each time.

#include "Fuzz/UIObjectsRead/UIObjectsFuzz.h"
#include "Runtime/UI/CanvasRenderer.h"

using namespace ui_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartUIFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    UI::CanvasRenderer* renderer = Make<UI::CanvasRenderer>();
    ReadObjectEveryWay(*renderer, blocks, size, kUIFuzzFlags, [](UI::CanvasRenderer& r) { r.CheckConsistency(); });
    {
        UIFuzzHierarchy hierarchy(nullptr, {renderer});
        renderer->AwakeAfterLoad(0);
        if (UI::Canvas* canvas = renderer->GetCanvas())
        {
            renderer->AttachToCanvas(canvas, false);
            renderer->AttachToCanvas(canvas, true);
        }
        renderer->SetHasPopInstruction(true);
        size_t count = 0;
        const float* edges = EdgeValues(count);
        for (size_t i = 0; i < count; ++i)
        {
            renderer->SetColor(ColorRGBA(edges[i], 0, 1, edges[i]));
            renderer->EnableRectClipping(Rectf(edges[i], 0, edges[i], 1));
            renderer->SetMaterialCount(static_cast<int32_t>(i) - 2);
            hierarchy.target->QueryTransform()->SetLocalScale(Vector3f(edges[i], 1, 1));
            renderer->SyncToCanvas();
        }
        hierarchy.target->QueryTransform()->SetParent(nullptr);
        renderer->SyncToCanvas();
        hierarchy.target->QueryTransform()->SetParent(hierarchy.group->QueryTransform());
        renderer->Clear();
        renderer->SyncToCanvas();
        hierarchy.RunFrame();
        WriteObjectBytes(*renderer, kUIFuzzFlags);
    }
    return 0;
}
