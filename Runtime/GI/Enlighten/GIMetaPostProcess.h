#pragma once

// The post-processing of a system's albedo or emission render: holes filled
// by dilation, then the image reduced to the system's texture size. Images
// are RGBA, 4 bytes per texel, rows without padding.

#include <cstdint>

struct TexelIdMap;

// One dilation pass from source into target (both width × height): opaque
// texels are copied; an empty one (alpha 0) takes the alpha-weighted mean of
// the non-empty texels of its 3 × 3 neighbourhood inside the image, only of
// those with its own id when ids is given, and keeps target's texel when
// there is none.
void DilateGIImage(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, const int32_t* ids);
// Each 2 × 2 block becomes one texel (the truncated mean), in place; width
// and height halve.
void DownsampleGIImage(uint8_t* image, int32_t& width, int32_t& height);

// Dilates, reduces and writes (width >> levels) × (height >> levels) texels
// to destination. The id map takes part only when its size is the image's.
// False when the work buffers cannot be had.
bool PostProcessGIImage(const uint8_t* image, int32_t width, int32_t height, int32_t dilationPasses, int32_t levels,
                        const TexelIdMap* ids, uint8_t* destination);
