#pragma once

// The depth pass (every opaque material through its shadow-caster pass) and
// the replacement pass (every material with a replacement shader's
// sub-shader chosen by a tag). Both build compact records from the render
// nodes, sort them on jobs and hand the drawing to the device in slices.

#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>

class Camera;
class RenderNodeQueue;
class Shader;
class ThreadSharedObject;

// Built-in vector number of "kavel_LightShadowBias".
constexpr int32_t kBuiltinVectorLightShadowBias = 50;
// Bit 0 of the depth entries' flags: no dynamic batching.
constexpr uint32_t kDepthPassNoDynamicBatching = 1;
// Records a slice holds at least, about.
constexpr int32_t kDepthOrReplacementRecordsPerSlice = 256;

// A replacement shader (or none) and the id of the tag that picks its sub-shader.
struct ReplacementShaderTag
{
    Shader* shader = nullptr;
    int32_t tag = -1;
};
// The registry's id of a tag name; -1 for none or an empty name.
int32_t GetReplacementTagID(const char* tagName);

// What both passes share: the node queue, its owner (one reference held),
// the camera matrix and the sort fence.
class DepthOrReplacementPassBase : public GfxDeviceAsyncCommand::Arg
{
public:
    DepthOrReplacementPassBase(const ThreadSharedObject& queueOwner, const RenderNodeQueue& queue,
                               const Matrix4x4f& worldToCamera);
    ~DepthOrReplacementPassBase() override;
    DepthOrReplacementPassBase(const DepthOrReplacementPassBase&) = delete;
    DepthOrReplacementPassBase& operator=(const DepthOrReplacementPassBase&) = delete;

    const ThreadSharedObject* queueOwner;
    const RenderNodeQueue* queue;
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    bool allowDynamicBatching = false;
};

class ReplacementPass : public DepthOrReplacementPassBase
{
public:
    using DepthOrReplacementPassBase::DepthOrReplacementPassBase;
    dynamic_array<ReplacementPassRecord> records{kMemTempJobAlloc};
};

class DepthPass : public DepthOrReplacementPassBase
{
public:
    using DepthOrReplacementPassBase::DepthOrReplacementPassBase;
    dynamic_array<DepthPassRecord> records{kMemTempJobAlloc};
    int32_t shadowProjection = 0;
};

// One slice: its own copy of the pass context and its record range.
class DepthOrReplacementPassScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit DepthOrReplacementPassScratch(const ShaderPassContext& sharedPassContext);

    ShaderPassContext passContext{kMemTempJobAlloc};
    int32_t firstRecord = 0;
    int32_t recordCount = 0;
};

// min(workers, records / 256 + 1), at least one; workers is 1 without graphics jobs.
int32_t GetDepthOrReplacementSliceCount(int32_t recordCount, bool graphicsJobs, int32_t workerCount);

// Draws into the bound target. The list forms take the camera's render
// objects, the others every node of the queue. The depth forms do nothing
// for an empty list or a queue without nodes. Main thread.
void RenderReplacementPassFromList(const dynamic_array<RenderObject>& objects, const ThreadSharedObject& queueOwner,
                                   const RenderNodeQueue& queue, const Camera& camera, Shader* replacement,
                                   const char* tagName, ShaderPassContext& passContext);
void RenderReplacementPassAll(const ThreadSharedObject& queueOwner, const RenderNodeQueue& queue, const Camera& camera,
                              Shader* replacement, const char* tagName, ShaderPassContext& passContext);
void RenderDepthPassAll(const ThreadSharedObject& queueOwner, const RenderNodeQueue& queue, const Camera& camera,
                        const ReplacementShaderTag& selection, uint32_t flags, ShaderPassContext& passContext);
void RenderDepthPassFromList(const dynamic_array<RenderObject>& objects, const ThreadSharedObject& queueOwner,
                             const RenderNodeQueue& queue, const Camera& camera, const ReplacementShaderTag& selection,
                             uint32_t flags, ShaderPassContext& passContext);

// The device callbacks of one slice (scratch, pass).
void DrawReplacementPassSlice(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);
void DrawDepthPassSlice(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);

// Fills the render loop's depth and depth-normals slots with these passes
// unless others were installed.
void InstallDepthReplacementPasses();
