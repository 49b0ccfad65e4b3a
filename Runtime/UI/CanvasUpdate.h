#pragma once

namespace UI
{
class Canvas;
struct CanvasBatchSettings;

// Empties the canvas's render data and attaches its renderers again in
// hierarchy order, with a placeholder where a nested canvas draws, then
// numbers the absolute depths from the sorting canvas down.
void RebuildOrder(Canvas& canvas);
// The per-frame step of one canvas and its nested ones: order rebuild when
// asked, the dirty renderers synced, and the batches built when asked.
void UpdateBatches(Canvas& canvas);
// Starts the jobs that build the canvas's batches from its elements (none
// when the alpha is not above 0) and the geometry job after them.
void ScheduleBatchBuild(Canvas& canvas, float inheritedAlpha, const CanvasBatchSettings& settings);
// Waits for the build in flight, if any.
void WaitForBatchBuild(Canvas& canvas);
} // namespace UI
