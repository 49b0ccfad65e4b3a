#pragma once

// The lighting kit's runtime: a multithreaded update manager that owns one
// update thread, runs queued commands and solves on it, fans each solve out
// over a thread group, and writes systems' output and probe coefficients
// only inside their commits.
//
// Solver (deterministic). For a sample point p with normal n:
//   E = env(n) × vis(p) / 255, where env is the system's environment
//       projected to second-order spherical harmonics (27 floats, red 0-8,
//       green 9-17, blue 18-26) with the cosine convolution folded in and
//       divided by pi, so that channel(n) = c0 + c1 y + c2 z + c3 x + c4 xy
//       + c5 yz + c6 (3z² - 1) + c7 xz + c8 (x² - y²); a uniform environment
//       of colour c gives c0 = c and nothing else. Cube face f, texel (i, j)
//       of an r × r face (j counted from the first row) looks along
//       normalize(u R0 + v R1 - R2), u = (2i + 1)/r - 1, v = 1 - (2j + 1)/r,
//       with the face's rows R0 R1 R2: 0 (0,0,-1) (0,-1,0) (-1,0,0);
//       1 (0,0,1) (0,-1,0) (1,0,0); 2 (1,0,0) (0,0,1) (0,-1,0); 3 (1,0,0)
//       (0,0,-1) (0,1,0); 4 (1,0,0) (0,-1,0) (0,0,-1); 5 (-1,0,0) (0,-1,0)
//       (0,0,1); texels weigh their solid angle, normalised to 4 pi.
//   D = sum over lights of colour × F × C × max(0, n·l), l the unit vector
//       towards the light (minus the direction for a directional light).
//       F = 1 for directional lights; for point and spot lights, with t =
//       distance / range: 0 when t >= 1 (or range <= 0), else the falloff
//       table read at x = (1 - t) × 15, linear between entries floor(x) and
//       floor(x) + 1. C = 1 except for spot lights: with c = cos of the angle
//       between the spot direction and the ray from the light to p, ho =
//       outer cone angle / 2 and hi = inner cone angle / 2 (both angles are
//       full cone angles in radians): 1 when c >= cos hi, 0 when c <= cos ho,
//       else (c - cos ho) / (cos hi - cos ho).
//   B = bounce scale × albedo of p's cluster × the system's mean of
//       (E + D + B + M) over its points in the previous solve (0 at first),
//       so bounces converge over solves.
//   M = emission of p's cluster.
//   I = (E + D + B + M) × indirect output scale.
// Output 0 of an output texel whose point index is p (-1 or outside the
// points: all bytes 0): RGBM bytes with (5 a)^y × rgb = I, y = 1 when the
// texture updater's colour space is linear (anything but 0) and 0.45454547
// when it is gamma (0); a is the smallest 8-bit value that holds the largest
// channel. Output 1: the dominant incoming direction d as d × 0.5 + 0.5 in
// rgb and its share in alpha: w = sum over lights of lum(D_i) l_i plus the
// environment's first band (c3, c1, c2 of its luminance) × vis/255; d = w /
// |w| (n when w = 0); share = min(1, |w| / (sum of lum(D_i) + lum(E))), 0
// when that sum is 0; lum = 0.2126 r + 0.7152 g + 0.0722 b.
// Probe q: the environment's 27 floats plus, per light, the light taken as a
// directional light from the probe's position (l towards the light) of
// colour × F × C there, added by AddDirectionalLightL2. No output scale.

#include "Platform/LightingKit/GeoBase.h"
#include "Platform/LightingKit/LightingKitData.h"

#include <atomic>
#include <mutex>

namespace Enlighten
{
// ---- Thread group --------------------------------------------------------

// The kit's per-solve state behind the task entries.
struct WorkerContext;

// Asked between tasks; true when the work must stop.
class ITaskStopQuery
{
public:
    virtual ~ITaskStopQuery() = default;
    virtual bool ShouldStop() = 0;
};

struct ThreadGroupTaskEntry
{
    WorkerContext* m_WorkerContext;
    ITaskStopQuery* m_StopQuery;
    s32 m_ThreadIndex;
};

// Takes the next task of the batch and runs it on the calling thread; false
// when none is left.
bool ExecuteNextTask(WorkerContext* context, s32 threadIndex);

// Worker threads supplied by the kit's user. The update thread launches the
// group when it starts, calls Execute once per batch with GetNumThreads
// entries (one per thread, each run on exactly one worker; Execute returns
// when all are done) and shuts the group down when it ends.
class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void Launch() = 0;
    virtual void Shutdown() = 0;
    virtual s32 GetNumThreads() const = 0;
    virtual void Execute(ThreadGroupTaskEntry* entries, const char* batchName) = 0;
};

// Runs one entry: its task routine until it returns false or the entry's
// stop query asks to stop. For thread groups.
void RunThreadGroupTaskEntry(const ThreadGroupTaskEntry& entry);

// ---- Output textures -----------------------------------------------------

// Kind code of an updater whose output buffer is CPU memory the kit writes.
const s32 kCpuTextureKind = 3;
// Irradiance format: 8-bit RGBM, 4 bytes per texel.
const s32 kIrradianceFormatRGBM8 = 6;

class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    // Where the kit writes output texel rows (index 0).
    virtual void* GetOutputBuffer(s32 index) = 0;
    virtual s32 GetRowPitch() = 0;
    virtual Geo::u64 GetTextureHandle() = 0;
    virtual bool IsReady() = 0;
    // Called around every write into the output buffer, then Upload.
    virtual void BeginWrite() = 0;
    virtual void EndWrite() = 0;
    virtual void Upload() = 0;
    virtual void Discard() = 0;
    virtual bool IsKind(s32 kind) = 0;
    // 0 gamma, 1 linear (the engine's colour-space codes).
    virtual s32 GetColourSpace() { return 1; }
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// ---- Solution spaces, systems, probe sets --------------------------------

// A system's output: kit-owned texels (irradiance, direction) written by the
// solve and copied to the output textures only by CommitOutput. Owns its
// textures and releases them with itself.
class SolutionSpace : public Geo::IGeoReleasable
{
public:
    void Release() override;
    ~SolutionSpace() override;

    const RadSystemCore* GetCore() const { return m_Core; }
    bool HasNewOutput() const { return m_NewOutput.load(std::memory_order_acquire); }
    // Copies the solved texels into the textures' buffers; false when there
    // was nothing new.
    bool CommitOutput();

private:
    friend class MultithreadCpuUpdateManager;
    friend class CpuSystem;
    friend struct KitWorkerAccess;
    s32 m_ColourSpace = 1;

    const RadSystemCore* m_Core = nullptr;
    IGpuTexture* m_Textures[4] = {};
    s32 m_Width = 0;
    s32 m_Height = 0;
    Geo::u8* m_Texels[2] = {};
    std::atomic<bool> m_NewOutput{false};
};

// What the engine hands a system with new albedo (48 bytes).
struct SystemAlbedoData
{
    Geo::u8 m_Reserved[16];
    AlbedoBuffer* m_AlbedoBuffer;
    EmissiveBuffer* m_EmissiveBuffer;
    const void* m_Unused;
    Geo::u8 m_MarkChanged;
    Geo::u8 m_Padding[7];
};
static_assert(sizeof(SystemAlbedoData) == 48, "the engine fills 48 bytes");

class BaseSystem : public Geo::IGeoReleasable
{
public:
    void Release() override;
    ~BaseSystem() override = default;

    virtual void SetAlbedoData(SystemAlbedoData data);
    virtual void SetEnvironmentGuid(GeoGuid environment);
    // -1: solve every time; n > 0: n more solves; 0: none. Any thread.
    virtual void SetPendingUpdateCount(s32 count);
    virtual s32 GetPendingUpdateCount() const;
    virtual GeoGuid GetEnvironmentGuid() const;
    virtual void MarkInputChanged();
    virtual bool IsInputChanged() const;
    virtual GeoGuid GetId() const { return m_Id; }
    virtual s32 GetNumSolutionSpaces() const;
    virtual s32 GetActiveSolutionSpaceIndex() const;
    virtual SolutionSpace* GetSolutionSpace(s32 index) const;
    // Run by the kit on its update thread after the system was solved.
    virtual void CommitOutput();
    // Attaches up to four solution spaces (not owned); the first is active.
    virtual void SetSolutionSpaces(SolutionSpace* const* spaces, s32 count);

protected:
    BaseSystem() = default;
    GeoGuid m_Id;
    std::atomic<s32> m_PendingUpdates{-1};
    std::atomic<bool> m_InputChanged{true};

private:
    friend class MultithreadCpuWorker;
    friend class MultithreadCpuUpdateManager;
    friend struct KitWorkerAccess;
    mutable std::mutex m_SpaceLock;
    SolutionSpace* m_Spaces[4] = {};
    s32 m_SpaceCount = 0;
    // Written by commands, read by solves, both on the update thread's side.
    GeoGuid m_EnvironmentGuid;
};

class CpuSystem : public BaseSystem
{
public:
    CpuSystem() = default;
    ~CpuSystem() override;
    void SetAlbedoData(SystemAlbedoData data) override;

    const InputWorkspace* GetInputWorkspace() const { return m_Input; }

private:
    friend class MultithreadCpuUpdateManager;
    friend class MultithreadCpuWorker;
    friend struct KitWorkerAccess;
    bool Initialise(const InputWorkspace* input, const VisibilityData* visibility);

    const InputWorkspace* m_Input = nullptr;
    const VisibilityData* m_Visibility = nullptr;
    float* m_Albedo = nullptr;   // 4 per cluster
    float* m_Emission = nullptr; // 4 per cluster
    float* m_Lighting = nullptr; // 4 per point: E + D + M of the last solve
    float* m_PointOutput = nullptr; // 8 per point: I and the direction with its share
    float m_PreviousMean[3] = {0, 0, 0};
};

class BaseProbeSet : public Geo::IGeoReleasable
{
public:
    void Release() override;
    ~BaseProbeSet() override;

    GeoGuid GetId() const { return m_Id; }
    void SetEnvironmentGuid(GeoGuid environment) { m_EnvironmentGuid = environment; }
    GeoGuid GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    void SetPendingUpdateCount(s32 count) { m_PendingUpdates.store(count, std::memory_order_release); }
    s32 GetPendingUpdateCount() const { return m_PendingUpdates.load(std::memory_order_acquire); }
    s32 GetProbeCount() const { return m_ProbeCount; }
    // True once after each commit that wrote new coefficients.
    bool ReadAndClearNewOutput() { return m_NewOutput.exchange(false, std::memory_order_acq_rel); }
    // Copies the solved coefficients to the output address (27 floats per
    // probe). Run by the kit on its update thread.
    void CommitOutput();

private:
    friend class MultithreadCpuUpdateManager;
    friend class MultithreadCpuWorker;
    friend struct KitWorkerAccess;

    GeoGuid m_Id;
    GeoGuid m_EnvironmentGuid;
    s32 m_ProbeCount = 0;
    float* m_Positions = nullptr; // 4 per probe
    float* m_Solved = nullptr;    // 27 per probe
    float* m_Output = nullptr;    // the caller's
    std::atomic<s32> m_PendingUpdates{-1};
    std::atomic<bool> m_NewOutput{false};
    std::atomic<bool> m_Changed{true};
};

// ---- Lights --------------------------------------------------------------

struct Spotlight
{
    static const s32 kType = 0;
};
struct PointLight
{
    static const s32 kType = 1;
};
struct DirectionalLight
{
    static const s32 kType = 2;
};

const s32 kFalloffTableSize = 16;

struct LightRecord
{
    s32 m_Type = 0;
    float m_Position[4] = {0, 0, 0, 1};
    float m_Direction[4] = {0, 0, 1, 0};
    float m_Colour[4] = {0, 0, 0, 0};
    float m_Range = 0;
    float m_OuterConeAngle = 0;
    float m_InnerConeAngle = 0;
    const float* m_FalloffTable = nullptr; // 16 floats; null takes the default
    GeoGuid m_Id;
};

// The kit's default table: entries 0 and 1 are 0, entry i >= 1 is
// ((i - 1) / 14)², so entry 15 is 1.
void FillDefaultFalloffTable(float table[kFalloffTableSize]);

// ---- Properties ----------------------------------------------------------

struct UpdateManagerProperties
{
    s32 m_SolveType = 1;
    s32 m_IrradianceOutputFormat = kIrradianceFormatRGBM8;
    s32 m_CubemapOutputFormat = kIrradianceFormatRGBM8;
    s32 m_OutputFormatByteOrder = 1;
    s32 m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    void* m_StatsProfile = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr; // owned by the manager from construction
    void* m_Limiter = nullptr;
    s32 m_WorkerThreadAffinity = -1;       // processor mask; -1 any
};

// 36 bytes, sent whole.
struct UpdateManagerWorkerProperties
{
    s32 m_UpdateMode = 1;                     // 0-3
    float m_IndirectOutputScale = 1.0f;       // 4-7
    float m_BounceScale = 0.9f;               // 8-11
    float m_TemporalCoherenceThreshold = 1.0f; // 12-15
    float m_ConvergenceRate = 0.0625f;        // 16-19
    float m_UpdateInterval = 1.0f;            // 20-23: must be above 0
    s32 m_Reserved = 0;                       // 24-27
    Geo::u8 m_Flags[4] = {0, 0, 1, 1};        // 28-31
    Geo::u8 m_Enabled = 1;                    // 32
    Geo::u8 m_ForceSend = 0;                  // 33
    Geo::u8 m_Padding[2] = {0, 0};
};
static_assert(sizeof(UpdateManagerWorkerProperties) == 36, "the record is 36 bytes");

// ---- Commands ------------------------------------------------------------

class MultithreadCpuWorker;

// A queued command, copied into the worker's buffer and run on its thread.
class BaseCommand
{
public:
    virtual ~BaseCommand() = default;
    virtual void Execute(MultithreadCpuWorker& worker) const = 0;
};

// Calls a member of the system or probe set with this GUID; a GUID the
// worker does not know ignores the command.
template <class Target, class Param> class SetParameterCommand : public BaseCommand
{
public:
    using Function = void (Target::*)(Param);
    SetParameterCommand(GeoGuid target, Function function, const Param& value)
        : m_Target(target), m_Function(function), m_Value(value)
    {
    }
    void Execute(MultithreadCpuWorker& worker) const override;

private:
    GeoGuid m_Target;
    Function m_Function;
    Param m_Value;
};

// Copies a system's current input lighting (an InputLightingBuffer from the
// kit's allocator, or null for an unknown system) and stores its address.
struct CopyInputLightingBufferInfo
{
    GeoGuid m_SystemId;
    void** m_Buffer;
};

template <class Param> class WorkerFunctionParameterCommand : public BaseCommand
{
public:
    explicit WorkerFunctionParameterCommand(const Param& param) : m_Param(param) {}
    void Execute(MultithreadCpuWorker& worker) const override;

private:
    Param m_Param;
};

// Adds or replaces the light with the record's id; the light's type is the
// template's, and its falloff table is copied with the command.
template <class LightType> class UpdateLightCommandGeneric : public BaseCommand
{
public:
    explicit UpdateLightCommandGeneric(const LightRecord& light);
    void Execute(MultithreadCpuWorker& worker) const override;

private:
    LightRecord m_Light;
    float m_Falloff[kFalloffTableSize];
};

// ---- Worker --------------------------------------------------------------

class MultithreadCpuWorker
{
public:
    // True while the update thread runs: commands go to its buffer.
    bool HasOwnThread() const { return m_ThreadRunning.load(std::memory_order_acquire); }

    // Copies the command into the buffer and wakes the thread, or runs it at
    // once when there is no thread.
    template <class T> void EnqueueCommand(const T& command)
    {
        if (!HasOwnThread())
        {
            command.Execute(*this);
            return;
        }
        T* copy = Geo::GeoNew<T>(command);
        if (copy != nullptr)
            PushCommand(copy);
    }

    // Update-thread operations (what the commands call). UpdateLight adds or
    // replaces the light with this id, copying its falloff table (null: the
    // default table).
    void UpdateLight(GeoGuid id, const LightRecord& light);
    void RemoveLight(GeoGuid id);
    BaseSystem* FindSystem(GeoGuid id) const;
    BaseProbeSet* FindProbeSet(GeoGuid id) const;
    void RunWorkerFunction(const CopyInputLightingBufferInfo& info);

    ~MultithreadCpuWorker();

    // The kit's inner state.
    struct State;

private:
    friend class MultithreadCpuUpdateManager;
    friend struct KitWorkerAccess;
    MultithreadCpuWorker() = default;
    void PushCommand(BaseCommand* command);

    State* m_State = nullptr;
    std::atomic<bool> m_ThreadRunning{false};
};

inline BaseSystem* FindCommandTarget(MultithreadCpuWorker& worker, GeoGuid id, BaseSystem*)
{
    return worker.FindSystem(id);
}
inline BaseProbeSet* FindCommandTarget(MultithreadCpuWorker& worker, GeoGuid id, BaseProbeSet*)
{
    return worker.FindProbeSet(id);
}

template <class Target, class Param> void SetParameterCommand<Target, Param>::Execute(MultithreadCpuWorker& worker) const
{
    if (Target* target = FindCommandTarget(worker, m_Target, static_cast<Target*>(nullptr)))
        (target->*m_Function)(m_Value);
}

template <class Param> void WorkerFunctionParameterCommand<Param>::Execute(MultithreadCpuWorker& worker) const
{
    worker.RunWorkerFunction(m_Param);
}

template <class LightType> UpdateLightCommandGeneric<LightType>::UpdateLightCommandGeneric(const LightRecord& light) : m_Light(light)
{
    m_Light.m_Type = LightType::kType;
    if (light.m_FalloffTable != nullptr)
        for (s32 i = 0; i < kFalloffTableSize; ++i)
            m_Falloff[i] = light.m_FalloffTable[i];
    else
        FillDefaultFalloffTable(m_Falloff);
    m_Light.m_FalloffTable = nullptr;
}

template <class LightType> void UpdateLightCommandGeneric<LightType>::Execute(MultithreadCpuWorker& worker) const
{
    LightRecord light = m_Light;
    light.m_FalloffTable = m_Falloff;
    worker.UpdateLight(light.m_Id, light);
}

// ---- Update managers -----------------------------------------------------

class IUpdateManager : public Geo::IGeoReleasable
{
};

class BaseUpdateManager : public IUpdateManager
{
};

class CpuUpdateManager : public BaseUpdateManager
{
};

// Pending solves the queue holds before it reports full.
const s32 kMaxPendingSolves = 2;

class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    // Starts the update thread ("EnlightenUpdate"), which launches the thread
    // group. Allocate managers with Geo::GeoNew; Release gives them back.
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, const void* options = nullptr);
    void Release() override;
    ~MultithreadCpuUpdateManager() override;

    // On the caller's thread: completes the removals queued so far (waiting
    // for the worker to have run them), then queues one solve when the queue
    // has room (or, without an update thread, solves at once).
    virtual void Update();
    // Makes the object AllocateSystem returns.
    virtual CpuSystem* CreateCpuSystem();

    MultithreadCpuWorker* GetWorker() { return &m_Worker; }
    // Returns when the worker has run every queued command and solve.
    void Flush();
    // Stops the update thread (queued commands still run, queued solves are
    // dropped); afterwards commands run at once on the caller.
    void ShutdownWorkerThread();
    bool IsUpdateQueueFull() const;

    // Flags: 1 (a CPU system; any value is taken the same way). Null when
    // the input is missing or the visibility data does not hold one byte per
    // point (null visibility: the whole sky is visible). A system that is
    // not added is given back through RemoveSystem.
    CpuSystem* AllocateSystem(const InputWorkspace* input, const VisibilityData* visibility, s32 flags);
    // False for a system of a GUID already added.
    bool AddSystem(BaseSystem* system);
    // Removes the system (or releases an allocated one that was never
    // added); it is released by the next Update, or at once when
    // releaseImmediately is set.
    void RemoveSystem(GeoGuid id, bool releaseImmediately);

    // Takes the four texture slots (null slots allowed) whatever the
    // outcome: they are released with the space, or at once on failure.
    SolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const* textures, s32 format);
    // Detaches the spaces from their systems; released by the next Update.
    void ReleaseSystemSolutionSpaces(SolutionSpace* const* spaces, s32 count);

    // Positions: 4 floats per probe of the core; output: 27 floats per
    // probe, written only inside the probe set's commit. Only 9
    // coefficients per channel are supported.
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, s32 flags, const float* positions,
                                   s32 coefficientsPerChannel, float* output);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(GeoGuid id, bool releaseImmediately);

    // Six faces of resolution² texels of 4 floats (linear r, g, b, 1),
    // projected here, so the buffer is free again on return.
    bool UpdateEnvironment(GeoGuid id, s32 resolution, const float* faces);
    void RemoveEnvironment(GeoGuid id);
    void MarkEnvironmentChanged();
    void SetUpdateCountForAll(s32 count);
    // False (and nothing sent) when bytes 20-23 hold a value of 0 or less.
    bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void RemoveLight(GeoGuid id);

    const UpdateManagerProperties& GetProperties() const { return m_Properties; }

private:
    friend struct KitWorkerAccess;
    void StartKitUpdateThread();
    void ReleasePendingKitObjects();
    void QueueKitRemoval(BaseCommand* command, bool releaseImmediately);

    UpdateManagerProperties m_Properties;
    MultithreadCpuWorker m_Worker;
    struct Registry;
    Registry* m_Registry = nullptr;
};

// ---- Spherical harmonics helpers (the solver's, for callers' checks) -----

// Projects six faces as the solver does (see above) into 27 floats.
void ProjectEnvironmentL2(s32 resolution, const float* faces, float out[27]);
// Evaluates 27 floats for a unit normal into linear r, g, b.
void EvaluateL2(const float sh[27], const float n[3], float out[3]);
// Adds a directional light of colour (r, g, b) arriving from unit direction
// l (towards the light): its clamped cosine lobe, so that EvaluateL2 gives
// about colour × max(0, n·l).
void AddDirectionalLightL2(float sh[27], const float l[3], const float colour[3]);
} // namespace Enlighten
