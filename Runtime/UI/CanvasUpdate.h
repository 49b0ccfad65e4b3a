#pragma once

namespace UI
{
class Canvas;

// Empties the canvas's render data and attaches its renderers again in
// hierarchy order, with a placeholder where a nested canvas draws, then
// numbers the absolute depths from the sorting canvas down.
void RebuildOrder(Canvas& canvas);
// The per-frame step of one canvas and its nested ones: order rebuild when
// asked, the dirty renderers synced, and the batches built when asked.
void UpdateBatches(Canvas& canvas);
} // namespace UI
