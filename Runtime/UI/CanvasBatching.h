#pragma once

// The steps that turn a canvas's render elements into draw calls: the fill
// of drawable entries, the overlap depth sort and the cut into batches and
// sub-batches. Plain functions over arrays, so they can run on job workers.

#include "Runtime/UI/CanvasRenderData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UI
{
struct CanvasBatchSettings
{
    bool screenSpace = true;
    // Of the root; anything but a finite positive number counts as 0.1.
    float normalizedBucketSize = 0.0f;
    // The canvas's bucket size in canvas units; below 1 counts as 1.
    int32_t bucketSize = 120;
};

// One drawable sub-mesh of an element (or a nested canvas's placeholder).
struct CanvasBatchEntry
{
    InstanceID material = 0;
    TextureID texture = 0;
    TextureID alphaTexture = 0;
    float texelSize[4] = {};
    const SharedMeshData* meshData = nullptr;
    SubMesh subMesh;
    int32_t index = 0;
    int32_t depth = 0;
    Matrix4x4f matrix;
    Vector4f rectA;
    Vector4f rectB;
    MinMaxAABB canvasBounds;
    ColorRGBA color;
    float groupAlpha = 1.0f;
    Rectf clipRect;
    bool alphaOnly = false;
    bool clipping = false;
    bool nested = false;
    bool flat = true;
    bool cull = false;
};

// What one draw call sets on its property sheet.
struct CanvasSubBatchProperties
{
    TextureID mainTexture = 0;
    TextureID alphaTexture = 0;
    float texelSize[4] = {};
    float textureSampleAdd[4] = {};
    float useClipRect = 0.0f;
    float clipRect[4] = {};
};

struct CanvasSubBatch
{
    CanvasSubBatchProperties properties;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct CanvasBatch
{
    // The next nested canvas is drawn at this point.
    bool nested = false;
    InstanceID material = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

// One entry's geometry as the geometry writer reads it.
struct CanvasDrawRecord
{
    const SharedMeshData* meshData = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    Matrix4x4f matrix;
    ColorRGBA color;
    // Where its sub-batch's vertices start: its indices are rebased on it.
    uint32_t subBatchFirstVertex = 0;
    bool valid = false;
};

struct CanvasBatchResult
{
    std::vector<CanvasBatchEntry> entries; // in draw order after the sort
    std::vector<CanvasBatch> batches;
    std::vector<CanvasSubBatch> subBatches;
    std::vector<CanvasDrawRecord> draws;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // Of every drawn entry, in canvas space; empty when nothing is drawn.
    MinMaxAABB bounds = EmptyBounds();
};

// Bit k: the element's material k resolves to a live object. Main thread:
// the id map is read without its lock.
uint8_t LiveCanvasMaterials(const CanvasRenderElement& element);
// The drawable entries of a range of elements, in element order; invalid
// ones are left out. Grows `bounds` by each kept entry's canvas bounds. On a
// job, liveMaterials (one mask per element, from LiveCanvasMaterials) says
// which materials were alive; without it they are looked up (main thread).
void FillCanvasBatchEntries(const CanvasRenderElement* elements, size_t count, const CanvasBatchSettings& settings,
                            std::vector<CanvasBatchEntry>& out, MinMaxAABB& bounds,
                            const uint8_t* liveMaterials = nullptr);
// Numbers the entries 0, 1, ..., gives each its overlap depth and sorts them
// by depth, material, texture and index.
void SortCanvasBatchEntries(std::vector<CanvasBatchEntry>& entries, const CanvasBatchSettings& settings,
                            const MinMaxAABB& bounds);
// Cuts the sorted entries into batches and sub-batches with their draw
// records; `canvasAlpha` is the canvas's byte alpha over 255.
void CutCanvasBatches(CanvasBatchResult& result, float canvasAlpha, bool linearColor);
// All three steps on one thread.
void BuildCanvasBatches(const CanvasRenderElement* elements, size_t count, const CanvasBatchSettings& settings,
                        float inheritedAlpha, bool linearColor, CanvasBatchResult& result);

// Whether a later entry may be drawn in one batch with an earlier one.
bool CanShareCanvasBatch(const CanvasBatchEntry& a, const CanvasBatchEntry& b);
} // namespace UI
