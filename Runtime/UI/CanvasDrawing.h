#pragma once

// A canvas's geometry on the device and its drawing: one vertex and one
// 16-bit index buffer per canvas, written by a geometry job after each batch
// build; overlay canvases drawn after a display's cameras, camera-mode and
// world-space canvases handed to cameras as intermediate renderers.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/UI/CanvasBatching.h"

#include <cstdint>
#include <vector>

class Camera;
class SharedGfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;

namespace UI
{
class Canvas;

constexpr uint32_t kUIVertexChannelMask = 0x9f;
constexpr uint32_t kUIVertexStride = 60;
// "kavel_GUIZTestMode": always while overlays draw, less-or-equal for cameras.
constexpr float kGUIZTestAlways = 8.0f;
constexpr float kGUIZTestLessEqual = 4.0f;

// The device side of a canvas's batch data. Main thread only.
struct CanvasGeometry
{
    SharedGfxBuffer* vertexBuffer = nullptr;
    SharedGfxBuffer* indexBuffer = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    VertexDeclaration* declaration = nullptr;
    // The batch build's fence (empty when it ran on the main thread).
    JobFence fence;
    // The geometry job of the last build, until it is ended.
    uint32_t jobId = 0;
    bool jobPending = false;
    // One per sub-batch of the last build, made on its first draw.
    std::vector<ShaderPropertySheet*> sheets;
    bool sheetsMade = false;
    std::vector<ShaderPropertySheet*> pool;
};

// What the geometry job reads; owned by the job, which deletes it. The batch
// job fills the records (each valid one holding a mesh-data reference)
// before the geometry job may run.
struct CanvasGeometryJobData
{
    GeometryJobData output; // first: the device hands the job this address
    std::vector<CanvasDrawRecord> draws;
    bool linearVertexColors = false;
};

// Makes the buffers exclusive to this canvas (a buffer still held by last
// frame's intermediate renderers is replaced, never written) and at least as
// large as the counts need; they never shrink.
void EnsureBuffers(CanvasGeometry& geometry, uint32_t vertexCount, uint32_t indexCount);
// The geometry job: every valid record's vertices transformed into the
// vertex buffer and its indices rebased on its sub-batch; then the records'
// mesh references and the job data are released.
void WriteGeometry(void* jobData);
// Ends the previous build's geometry job and drops its property sheets;
// then makes the buffers ready for the counts.
void PrepareCanvasGeometry(CanvasGeometry& geometry, uint32_t vertexCount, uint32_t indexCount);
// Hands the job to the device, to run once the build's fence is done; it
// writes at most the given counts. False (the job data deleted, its
// references released) without a device or buffers.
bool ScheduleGeometryJob(CanvasGeometry& geometry, CanvasGeometryJobData* job, uint32_t vertexCount,
                         uint32_t indexCount);
// Releases the valid records' mesh-data references.
void ReleaseDrawRecords(std::vector<CanvasDrawRecord>& draws);
// Waits for the canvas's build and ends its geometry job, so its buffers can
// be drawn; makes the sub-batches' property sheets.
void WaitForGeometry(Canvas& canvas);
// Ends the job and frees the buffers and property sheets.
void FreeCanvasGeometry(CanvasGeometry& geometry);

// The cached union of the canvas's drawn bounds and its nested canvases'.
MinMaxAABB GetCombinedBounds(Canvas& canvas);

// The manager's hooks.
void DrawOverlayCanvases(int32_t display);
void EmitWorldCanvases();
void EmitCameraCanvases();
void EmitCanvasesForCamera(Camera& camera);
// The sorting key of a canvas's batches.
uint32_t CanvasSortingKey(const Canvas& sortingCanvas);
} // namespace UI
