// A canvas's batch build on the job workers: fill jobs over ranges of the
// render elements with a combine job after them, then the sort job, then the
// batch job, whose fence is the canvas's; the geometry job follows on the
// device. The elements are read in place: every change to the render data
// waits for the canvas's fence first. Mesh data reaches the jobs through
// references taken here, on the main thread.
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasUpdate.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
constexpr uint64_t kMinimumElementsPerFillJob = 1024;

struct CanvasBatchJob
{
    const CanvasRenderElement* elements = nullptr;
    CanvasBatchSettings settings;
    float canvasAlpha = 1.0f;
    bool linearColor = false;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount = 0;
    std::vector<CanvasBatchEntry> rangeEntries[kMaxJobRanges];
    MinMaxAABB rangeBounds[kMaxJobRanges];
    MinMaxAABB bounds = EmptyBounds();
    // Which materials of each element were alive when the jobs started: the
    // id map is the main thread's (destroying under its lock waits for the jobs).
    std::vector<uint8_t> liveMaterials;
    CanvasBatchResult* result = nullptr;
    CanvasGeometryJobData* geometry = nullptr;
};

void CanvasFillJob(void* userData, unsigned index)
{
    auto& job = *static_cast<CanvasBatchJob*>(userData);
    const JobRange& range = job.ranges[index];
    const CanvasRenderElement* first = job.elements + range.start;
    std::vector<CanvasBatchEntry>& entries = job.rangeEntries[index];
    job.rangeBounds[index] = EmptyBounds();
    entries.reserve(static_cast<size_t>(range.count));
    FillCanvasBatchEntries(first, static_cast<size_t>(range.count), job.settings, entries, job.rangeBounds[index],
                           job.liveMaterials.data() + range.start);
    // Every kept entry holds a reference of its own; the elements' ones go.
    for (const CanvasBatchEntry& entry : entries)
        if (entry.meshData != nullptr)
            entry.meshData->AddRef();
    for (uint64_t i = 0; i < range.count; ++i)
        if (first[i].meshData != nullptr)
            first[i].meshData->ReleaseWithLabel(kMemVertexData);
}

void CanvasCombineJob(void* userData)
{
    auto& job = *static_cast<CanvasBatchJob*>(userData);
    std::vector<CanvasBatchEntry>& all = job.result->entries;
    size_t total = 0;
    for (int32_t r = 0; r < job.rangeCount; ++r)
        total += job.rangeEntries[r].size();
    all.reserve(total);
    for (int32_t r = 0; r < job.rangeCount; ++r)
    {
        all.insert(all.end(), job.rangeEntries[r].begin(), job.rangeEntries[r].end());
        if (!IsEmptyBounds(job.rangeBounds[r]))
        {
            job.bounds.Encapsulate(job.rangeBounds[r].m_Min);
            job.bounds.Encapsulate(job.rangeBounds[r].m_Max);
        }
        std::vector<CanvasBatchEntry>().swap(job.rangeEntries[r]);
    }
}

void CanvasSortJob(void* userData)
{
    auto& job = *static_cast<CanvasBatchJob*>(userData);
    SortCanvasBatchEntries(job.result->entries, job.settings, job.bounds);
}

// Cuts the batches and hands the draw records (with the entries'
// references) to the geometry job; then the job data goes.
void CanvasCutJob(void* userData)
{
    auto* job = static_cast<CanvasBatchJob*>(userData);
    CanvasBatchResult& result = *job->result;
    CutCanvasBatches(result, job->canvasAlpha, job->linearColor);
    if (job->geometry != nullptr)
        job->geometry->draws = std::move(result.draws);
    else
        ReleaseDrawRecords(result.draws);
    result.draws.clear();
    // The entries' references now belong to the records.
    std::vector<CanvasBatchEntry>().swap(result.entries);
    delete job;
}

void RunCanvasBatchJobsInline(CanvasBatchJob* job)
{
    for (int32_t r = 0; r < job->rangeCount; ++r)
        CanvasFillJob(job, static_cast<unsigned>(r));
    CanvasCombineJob(job);
    CanvasSortJob(job);
    CanvasCutJob(job);
}
} // namespace

void WaitForBatchBuild(Canvas& canvas)
{
    canvas.GetRenderData().WaitForBatchBuild();
}

void ScheduleBatchBuild(Canvas& canvas, float inheritedAlpha, const CanvasBatchSettings& settings)
{
    CanvasRenderData& data = canvas.GetRenderData();
    CanvasGeometry& geometry = data.GetGeometry();
    const uint32_t vertexCount = static_cast<uint32_t>(std::max(data.vertexCount, 0));
    const uint32_t indexCount = static_cast<uint32_t>(std::max(data.indexCount, 0));
    PrepareCanvasGeometry(geometry, vertexCount, indexCount);
    CanvasBatchResult& result = data.GetBatchData();
    result = CanvasBatchResult();
    const size_t elementCount = inheritedAlpha > 0.0f ? data.elements.size() : 0;
    if (elementCount == 0 || vertexCount == 0 || indexCount == 0)
        return;

    auto* job = new CanvasBatchJob();
    job->elements = data.elements.data();
    job->settings = settings;
    job->canvasAlpha = std::trunc(std::min(inheritedAlpha, 1.0f) * 255.0f + 0.5f) / 255.0f;
    job->linearColor = GetActiveColorSpace() == 1;
    job->result = &result;
    job->rangeCount = SplitIntoJobRanges(job->ranges, elementCount, kMinimumElementsPerFillJob);
    job->liveMaterials.resize(elementCount);
    for (size_t i = 0; i < elementCount; ++i)
    {
        const CanvasRenderElement& element = data.elements[i];
        // Neighbours mostly share their material: one lookup serves a run.
        if (i > 0 && element.drawCount == 1 && data.elements[i - 1].drawCount == 1 &&
            element.materials[0] == data.elements[i - 1].materials[0])
            job->liveMaterials[i] = job->liveMaterials[i - 1];
        else
            job->liveMaterials[i] = LiveCanvasMaterials(element);
        if (element.meshData != nullptr)
            element.meshData->AddRef();
    }
    job->geometry = new CanvasGeometryJobData();
    job->geometry->linearVertexColors = job->linearColor && GetGraphicsCaps().swapVertexColourBytes;
    CanvasGeometryJobData* geometryJob = job->geometry;

    if (GetJobQueue() == nullptr)
        RunCanvasBatchJobsInline(job);
    else
    {
        JobFence filled, sorted;
        ScheduleJobForEach(filled, &CanvasFillJob, job, job->rangeCount, &CanvasCombineJob, kJobKickImmediate);
        ScheduleJobDepends(sorted, &CanvasSortJob, job, filled, kJobKickImmediate);
        ScheduleJobDepends(geometry.fence, &CanvasCutJob, job, sorted, kJobKickImmediate);
    }
    ScheduleGeometryJob(geometry, geometryJob, vertexCount, indexCount);
}
} // namespace UI
