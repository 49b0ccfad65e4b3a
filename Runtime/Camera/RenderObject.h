#pragma once

#include <cstdint>

class Shader;

// Queues up to this one are drawn with the opaque objects.
constexpr int32_t kLastOpaqueRenderQueue = 2500;

// One (visible render node, material slot) pair of a camera render, sorted
// into the opaque or the transparent list.
struct RenderObject
{
    Shader* shader; // the replacement shader when the camera has one
    int32_t materialID;
    uint32_t nodeIndex;
    int16_t queue;
    uint16_t subsetIndex;
    int16_t subShaderIndex; // -1 while not chosen
    uint16_t materialIndex;
    float sortDistance;
    float cameraDepth;
    uint32_t meshSubsetKey; // mesh id << 16 | subsetIndex
};
static_assert(sizeof(RenderObject) == 40, "render objects are 40-byte records");
