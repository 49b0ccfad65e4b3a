#pragma once

#include <cstdint>

// Triangle strips of 16-bit indices turned into triangle lists. Candidate t
// of a strip is (v[t], v[t+1], v[t+2]); candidates with two equal indices
// (the joins between strips) are skipped, and odd candidates are written as
// (v[t+1], v[t], v[t+2]) so every triangle keeps the first one's winding.

// The number of triangles StripToTriangles writes.
uint32_t CountStripTriangles(const uint16_t* strip, uint32_t indexCount);
// triangles needs room for 3 × CountStripTriangles indices.
void StripToTriangles(const uint16_t* strip, uint32_t indexCount, uint16_t* triangles);
