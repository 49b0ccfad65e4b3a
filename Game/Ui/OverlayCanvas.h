#pragma once

namespace KavelEngine
{
struct Component;
} // namespace KavelEngine

namespace kvgame
{
// Whether the component lies on a canvas drawn over the screen by no
// camera: its elements are laid out in screen pixels, so a screen point is
// already a point of the canvas.
bool OnOverlayCanvas(KavelEngine::Component& component);
} // namespace kvgame
