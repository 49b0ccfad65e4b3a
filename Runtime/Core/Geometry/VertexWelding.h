#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

// 16-bit indices address at most this many vertices.
constexpr uint32_t kMaxWeldVertices = 65536;

// Merges vertices with exactly equal positions in place (and, when
// attributes holds eight floats per vertex, floats 0-3 within 1e-6 and 4-7
// bit for bit), keeping the first of each. remap gets one entry per input
// vertex: its new index. When something merged, positions and attributes
// shrink to the unique vertices, every index is rewritten and the result is
// true; when nothing merged, only remap changes and the result is false.
// Input that the 16-bit remap cannot describe (more than kMaxWeldVertices
// vertices, an index beyond the vertices, an attribute array of another
// size) is refused with an error and left untouched (false).
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<float>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
