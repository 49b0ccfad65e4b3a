#pragma once

#include "Runtime/Textures/Image/Image.h"

// Copies the source into the destination: mode 0 the overlapping area
// starting at (0, 0), converting the format; 1 point scaling; 2 bilinear.
void BlitImagePixels(const ImageReference& source, const ImageReference& destination, int mode);
// Unscaled copy with the source's first pixel at (x, y), clipped to both.
void BlitImageAtOffset(const ImageReference& source, const ImageReference& destination, int x, int y);
// The path for a float or half format on either side: converts over the
// overlapping area, or scales (always bilinearly for modes 1 and 2).
void BlitFloatImage(const ImageReference& source, const ImageReference& destination, int mode);
// Bilinear scaling between two images of one float or half format.
void BlitImageBilinearFloat(const ImageReference& source, const ImageReference& destination);
// The high-quality resize between two images of one format with a resize
// layout (see ImageReference::BlitImage mode 3); false when it cannot run.
bool ResizeImageHighQuality(const ImageReference& source, const ImageReference& destination);
