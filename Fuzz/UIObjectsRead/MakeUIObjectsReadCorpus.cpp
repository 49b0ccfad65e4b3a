// Writes the seed corpora of the rect transform, canvas, canvas group and
// canvas renderer targets into the four folders given on the command line, each seed
// written by the object's own plain writer without its links, as the targets
// read them.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/UIObjectsRead/UIObjectsFuzz.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <cstdio>
#include <string>

using namespace ui_fuzz;

namespace
{
// Takes over the object: it is destroyed once its bytes are copied out, so the caller must not use
// the reference again.
template <class T> std::vector<uint8_t> WrittenUIObject(T& object)
{
    // These are the flags the targets read with; others could store links the targets don't
    // expect.
    const std::vector<uint8_t> bytes = WriteObjectBytes(object, kUIFuzzFlags);
    DestroySingleObject(&object);
    return bytes;
}

std::vector<uint8_t> RectSeed(Vector2f anchorMin, Vector2f anchorMax, Vector2f position, Vector2f size, Vector2f pivot)
{
    UI::RectTransform& rect = *Make<UI::RectTransform>();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    rect.SetPivot(pivot);
    return WrittenUIObject(rect);
}

// Values not set here keep the defaults Make gave the new canvas. overrideSorting is also the
// second argument of SetPixelPerfectInternal, so the two settings change together.
std::vector<uint8_t> CanvasSeed(int32_t mode, float planeDistance, int32_t order, bool overrideSorting,
                                float bucketSize)
{
    UI::Canvas& canvas = *Make<UI::Canvas>();
    canvas.SetRenderModeInternal(mode);
    canvas.SetPlaneDistanceInternal(planeDistance);
    canvas.SetSortingOrder(order);
    canvas.SetSortingBucketNormalizedSizeInternal(bucketSize);
    canvas.SetPixelPerfectInternal(true, overrideSorting);
    if (overrideSorting)
        canvas.SetOverrideSorting(true);
    return WrittenUIObject(canvas);
}

std::vector<uint8_t> GroupSeed(float alpha, bool interactable, bool blocks, bool ignoreParents)
{
    UI::CanvasGroup& group = *Make<UI::CanvasGroup>();
    group.SetAlphaInternal(alpha);
    group.SetFlagsInternal(interactable, blocks, ignoreParents);
    return WrittenUIObject(group);
}
} // namespace

int main(int argc, char** argv)
{
    // The program name and four folders make five arguments. Wrong usage returns 2, a failed write
    // 1.
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: MakeUIObjectsReadCorpus <rect transform folder> <canvas folder> <group folder> "
                             "<canvas renderer folder>\n");
        return 2;
    }
    // Must run before the first seed, since Make produces objects by class ID and the classes are
    // registered here.
    StartUIFuzzRuntime();
    // The folders should differ: three of the groups use the name seed-default.
    const std::string rects = argv[1], canvases = argv[2], groups = argv[3], renderers = argv[4];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The results are joined with &=, which doesn't short-circuit, so after a failed write the
    // remaining seeds are still written.
    bool ok =
        WriteCorpusFile(rects, "seed-default", RectSeed({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.5f, 0.5f}));
    // The anchors span the parent, so the size is relative to it: in a parent 100 wide, -20 leaves
    // 80.
    ok &= WriteCorpusFile(rects, "seed-stretched", RectSeed({0, 0}, {1, 1}, {3, -4}, {-20, -20}, {0, 1}));
    // The minimum anchors lie above the maximum ones, the width delta is negative and the pivot is
    // outside 0..1.
    ok &= WriteCorpusFile(rects, "seed-inverted", RectSeed({1, 1}, {0, 0}, {0, 0}, {-5, 7}, {2, -1}));
    ok &= WriteCorpusFile(rects, "seed-non-finite", RectSeed({nan, 0}, {inf, 1}, {0, -inf}, {nan, nan}, {0.5f, inf}));
    ok &= WriteCorpusFile(canvases, "seed-world", CanvasSeed(2, 100, 0, false, 0));
    ok &= WriteCorpusFile(canvases, "seed-overlay", CanvasSeed(0, 100, -40, false, 0.5f));
    ok &= WriteCorpusFile(canvases, "seed-camera", CanvasSeed(1, 0, 7, true, 1));
    // Mode 9 is none of the modes 0, 1 and 2 used above, and 32767 is the largest 16-bit signed
    // order.
    ok &= WriteCorpusFile(canvases, "seed-unknown-mode", CanvasSeed(9, nan, 32767, false, -inf));
    // Differs from seed-world in the bucket size alone, which isolates the effect of NaN there.
    ok &= WriteCorpusFile(canvases, "seed-nan-bucket-size", CanvasSeed(2, 100, 0, false, nan));
    ok &= WriteCorpusFile(groups, "seed-default", GroupSeed(1, true, true, false));
    ok &= WriteCorpusFile(groups, "seed-ignoring", GroupSeed(0.25f, false, true, true));
    // An alpha of 2 gives the group target's consistency check something to clamp.
    ok &= WriteCorpusFile(groups, "seed-out-of-range", GroupSeed(2, true, false, false));
    ok &= WriteCorpusFile(groups, "seed-nan", GroupSeed(nan, false, false, true));
    // Nothing is set, as only the component part of a renderer is stored.
    ok &= WriteCorpusFile(renderers, "seed-default", WrittenUIObject(*Make<UI::CanvasRenderer>()));
    return ok ? 0 : 1;
}
