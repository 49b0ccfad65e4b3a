#pragma once

// Per-pixel motion vectors of a camera: a full-screen pass reprojects the
// depth with last frame's view-projection, then opaque objects that moved,
// or that have a motion-vector pass of their own, are drawn over it.

#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>

class RenderLoopContext;
class RenderNodeQueue;
class Shader;
class SharedMaterialData;
namespace Shadeform
{
class Pass;
}

// One object drawn into the motion-vector texture.
struct MotionVectorRecord
{
    SharedMaterialData* materialData;
    Shader* shader;
    Shadeform::Pass* pass; // light mode "MOTIONVECTORS"
    int32_t passIndex;
    int32_t objectIndex; // into the loop's copy of the opaque list
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousObjectMatrix;
    Matrix4x4f nonJitteredViewProjection;
};
static_assert(sizeof(MotionVectorRecord) == 224, "motion-vector records are 224 bytes");

// What the record order reads besides the records.
struct MotionVectorRecordOrder
{
    const RenderNodeQueue* queue;
    const RenderObject* objects;
};

// Sorting key, queue, coarse distance, mesh (higher first), distance
// (higher first), secondary sort value (higher first), object index.
bool MotionVectorRecordLess(const MotionVectorRecordOrder& order, const MotionVectorRecord& a,
                            const MotionVectorRecord& b);

// The shared state of one camera's object draws; lives until the device
// has run its jobs.
class MotionVectorRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes a reference on the context and keeps the one on materialData.
    MotionVectorRenderLoop(RenderLoopContext& context, SharedMaterialData* materialData);
    ~MotionVectorRenderLoop() override;
    MotionVectorRenderLoop(const MotionVectorRenderLoop&) = delete;
    MotionVectorRenderLoop& operator=(const MotionVectorRenderLoop&) = delete;

    RenderLoopContext* context;
    dynamic_array<RenderObject> objects;
    dynamic_array<MotionVectorRecord> records;
    SharedMaterialData* materialData;
};

// One draw job's state over a range of the sorted records.
class MotionVectorRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    MotionVectorRenderLoopScratch(RenderLoopContext& context, const ShaderPassContext& sharedPassContext);
    ~MotionVectorRenderLoopScratch() override;
    MotionVectorRenderLoopScratch(const MotionVectorRenderLoopScratch&) = delete;
    MotionVectorRenderLoopScratch& operator=(const MotionVectorRenderLoopScratch&) = delete;

    // Gives back the context once the job has run.
    void ReleaseScratch() override;

    ShaderPassContext passContext;
    RenderLoopContext* renderLoopContext;
    int32_t firstRecord = 0;
    int32_t endRecord = 0;
    // The queue range of the opaque objects; the job does not read it.
    int32_t lowQueue = 0;
    int32_t highQueue = 2501;
};

// The built-in shader setting is on, its shader resolves and runs on the
// device, and two-channel half-float render textures are supported.
bool IsMotionVectorsSupported();

// The camera's depth texture mode asks for depth (1) and motion vectors (4).
bool CameraWantsMotionVectors(int32_t depthTextureMode);

// The draw jobs of count records with the given number of job workers:
// returns how many jobs draw, each over perJob records (the last fewer).
int32_t GetMotionVectorJobRanges(int32_t count, int32_t workers, int32_t& perJob);

// The whole pass for the context's camera; publishes
// "_CameraMotionVectorsTexture". Does nothing when a piece is missing.
void RenderMotionVectors(RenderLoopContext& context);

// The device's job for one scratch: draws its range of records.
void RenderMotionVectorsJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);
