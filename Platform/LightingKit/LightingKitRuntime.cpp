/*
 * Solves lighting on the CPU for systems (per input point, then spread over output texels) and
 * probe sets (27 spherical-harmonic floats per probe). The caller talks to the update manager,
 * which turns changes into commands; the update thread runs them in queue order between solves, so
 * a solve sees lists that do not change under it. Each solve picks the objects with a pending
 * count or changed input, fans them out over the thread group, then commits their output and
 * lowers the counts. Removed objects travel back through a locked list and are released on the
 * caller's side. Without an update thread the same solve runs inside Update.
 */
#include "Platform/LightingKit/KitSolverMath.h"
#include "Platform/LightingKit/LightingKit.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <vector>

namespace Enlighten
{
template <class T> using KitVector = std::vector<T, Geo::GeoStlAllocator<T>>;

namespace
{
// One environment reduced to 27 floats, nine coefficients per channel: red at 0 to 8, green at 9
// to 17, blue at 18 to 26. SolveSystem relies on this order when it reads the directional terms.
struct KitEnvironment
{
    GeoGuid id;
    float sh[27];
};

// Compares an object with a bare GUID, which lets lower_bound search a list of objects without
// building a dummy one.
template <class T> struct KitGuidLess
{
    bool operator()(const T* a, GeoGuid b) const { return a->GetId() < b; }
};

// The list must be in ascending GUID order. lower_bound gives the first object not below the id,
// which may be a different one, hence the equality test before it is returned.
template <class T> T* FindKitSorted(const KitVector<T*>& list, GeoGuid id)
{
    auto it = std::lower_bound(list.begin(), list.end(), id, KitGuidLess<T>());
    return it != list.end() && (*it)->GetId() == id ? *it : nullptr;
}

// Keeps the order FindKitSorted depends on. Equal GUIDs are not refused here; the registry turns
// duplicates away before an insert command is queued.
template <class T> void InsertKitSorted(KitVector<T*>& list, T* object)
{
    auto it = std::lower_bound(list.begin(), list.end(), object->GetId(), KitGuidLess<T>());
    list.insert(it, object);
}

// Takes the pointer out of the list without releasing the object, so the caller of this function
// becomes responsible for it. Null means that no object had the id.
template <class T> T* EraseKitSorted(KitVector<T*>& list, GeoGuid id)
{
    auto it = std::lower_bound(list.begin(), list.end(), id, KitGuidLess<T>());
    if (it == list.end() || (*it)->GetId() != id)
        return nullptr;
    T* object = *it;
    list.erase(it);
    return object;
}

// One solve used: a positive count goes down by one, in one step, since the
// engine may set the count at the same time.
void UseKitPendingUpdate(std::atomic<s32>& count)
{
    // A failed exchange reloads c, so the loop tests the newest count again. 3 becomes 2, 0 stays
    // 0, and a negative count is left as it is, which keeps the object due for every solve.
    s32 c = count.load(std::memory_order_acquire);
    while (c > 0 && !count.compare_exchange_weak(c, c - 1, std::memory_order_acq_rel))
    {
    }
}

// A command made of a function object, for the manager's own requests.
template <class F> class KitFunctionCommand : public BaseCommand
{
public:
    explicit KitFunctionCommand(const F& f) : m_F(f) {}
    // Execute is const, so the stored function object needs a const call operator; a lambda that
    // is not mutable has one.
    void Execute(MultithreadCpuWorker& worker) const override { m_F(worker); }

private:
    F m_F;
};
} // namespace

// What a solve fans out: systems first, then probe sets.
struct WorkerContext
{
    // Threads draw task numbers from this counter, so no two of them get the same task.
    std::atomic<size_t> next{0};
    size_t systemCount = 0;
    // Systems plus probe sets. With 3 systems and 2 probe sets, tasks 0 to 2 are systems and task
    // 4 is probe set 1.
    size_t taskCount = 0;
    CpuSystem* const* systems = nullptr;
    BaseProbeSet* const* probeSets = nullptr;
    Geo::u8* done = nullptr; // per task, set by the thread that ran it
    MultithreadCpuWorker::State* state = nullptr;
};

// Shared by the caller and the update thread. The lock guards the command queue, the solve count,
// the busy and quit flags and the released list. The object lists further down have no lock: they
// belong to whichever thread runs the commands and solves.
struct MultithreadCpuWorker::State
{
    MultithreadCpuUpdateManager* manager = nullptr;
    IThreadGroup* group = nullptr;
    // Bit mask of CPUs for the update thread; -1 and 0 both leave the placement to the system.
    s32 affinity = -1;
    pthread_t thread{};
    bool threadStarted = false;

    std::mutex lock;
    // Wakes the update thread for commands, solves and quitting; the other condition, idle, wakes
    // callers that wait in Flush.
    std::condition_variable wake;
    std::condition_variable idle;
    KitVector<BaseCommand*> commands;
    // Solves asked for and not finished. The one in progress still counts, since the number goes
    // down after it ends.
    s32 pendingSolves = 0;
    // Set while a batch or a solve runs with the lock open. The queue is already empty at that
    // time, so Flush could not tell from the queue alone that work is still going on.
    bool busy = false;
    bool quit = false;
    KitVector<Geo::IGeoReleasable*> released; // for the caller's next Update
    // Raised when a removal is queued and lowered by the removal command itself. A positive value
    // makes Update wait for the update thread before it releases objects.
    std::atomic<s32> queuedRemovals{0};

    // The update thread's side (or the caller's without a thread).
    KitVector<CpuSystem*> systems;
    KitVector<BaseProbeSet*> probeSets;
    KitVector<KitLight> lights;
    KitVector<KitEnvironment> environments;
    UpdateManagerWorkerProperties workerProperties;
};

// The caller's own record of what exists. It answers at once whether a GUID is taken, while the
// worker's lists catch up when their commands run. It has no lock, so the manager calls that use
// it must not overlap.
struct MultithreadCpuUpdateManager::Registry
{
    KitVector<GeoGuid> systems;   // added, sorted
    KitVector<GeoGuid> probeSets; // added, sorted
    // The manager owns these until AddSystem passes them to the worker; what is left here is
    // released with the manager.
    KitVector<CpuSystem*> allocated; // allocated, not added
    // Solution spaces that are still alive, attached to a system or not. ReleasePendingKitObjects
    // takes a space out just before releasing it.
    KitVector<SolutionSpace*> spaces;
};

// The parts of the kit objects the solve and the commands reach.
struct KitWorkerAccess
{
    // The result points into the environments vector and holds until a command changes that
    // vector, which cannot happen during a solve. Null stands for no environment light.
    static const float* FindEnvironment(const MultithreadCpuWorker::State& s, GeoGuid id)
    {
        for (const KitEnvironment& e : s.environments)
            if (e.id == id)
                return e.sh;
        return nullptr;
    }

    static void SolveSystem(const MultithreadCpuWorker::State& s, CpuSystem& system);
    static void SolveProbeSet(const MultithreadCpuWorker::State& s, BaseProbeSet& probes);
    // The group serves only the update thread (it launched it); solves on the
    // caller run their tasks inline.
    static void RunSolve(MultithreadCpuWorker::State& s, bool onUpdateThread);
    static void RunCommands(MultithreadCpuWorker::State& s, KitVector<BaseCommand*>& batch);
    static void* UpdateThreadMain(void* user);
    // Marks the systems and probe sets that use the environment (or all) as
    // changed.
    static void MarkEnvironmentUsers(MultithreadCpuWorker::State& s, GeoGuid id, bool all);

    // A command that takes the object with this id out of the worker's list
    // and hands it to the caller's next Update for release.
    template <class T> static BaseCommand* NewRemovalCommand(KitVector<T*> MultithreadCpuWorker::State::*list, GeoGuid id)
    {
        // The list is captured as a pointer to member, so one template serves both systems and
        // probe sets. The captures are copies because the command may run after the caller has
        // returned.
        auto remove = [list, id](MultithreadCpuWorker& w)
        {
            MultithreadCpuWorker::State& s = *w.m_State;
            T* object = EraseKitSorted(s.*list, id);
            // Commands run with this lock open, so it can be taken here without a deadlock.
            std::lock_guard<std::mutex> lock(s.lock);
            if (object != nullptr)
                s.released.push_back(object);
            // Goes down even when no object was found, to match the one raise in QueueKitRemoval.
            // It comes after the push, so a caller that reads 0 finds the object already in the
            // released list.
            s.queuedRemovals.fetch_sub(1, std::memory_order_acq_rel);
        };
        return Geo::GeoNew<KitFunctionCommand<decltype(remove)>>(remove);
    }
};

// ---- Solution spaces -----------------------------------------------------

void SolutionSpace::Release()
{
    Geo::GeoDelete(this);
}

SolutionSpace::~SolutionSpace()
{
    // The space holds a reference to all four textures, though CommitOutput writes to the first
    // two alone. The core it points to is not freed here and stays with its owner.
    for (IGpuTexture*& t : m_Textures)
    {
        if (t != nullptr)
            t->Release();
        t = nullptr;
    }
    Geo::GeoFree(m_Texels[0]);
    Geo::GeoFree(m_Texels[1]);
}

// Copies the solved texels into the textures and uploads them. The result tells whether there was
// new output, not whether a texture took it: a texture without a suitable updater is passed over
// and the answer is still true.
bool SolutionSpace::CommitOutput()
{
    // Reads and clears the flag in one step, so a second call without a solve in between does
    // nothing. It pairs with the release store at the end of SolveSystem, which makes the finished
    // texels visible here.
    if (!m_NewOutput.exchange(false, std::memory_order_acq_rel))
        return false;
    for (int output = 0; output < 2; ++output)
    {
        IGpuTexture* texture = m_Textures[output];
        IGpuTextureUpdater* updater = texture ? texture->GetUpdater() : nullptr;
        if (updater == nullptr || !updater->IsKind(kCpuTextureKind))
            continue;
        Geo::u8* destination = static_cast<Geo::u8*>(updater->GetOutputBuffer(0));
        const s32 pitch = updater->GetRowPitch();
        // A pitch shorter than a row would make the rows overlap and the last one run past the
        // buffer.
        if (destination == nullptr || pitch < m_Width * 4)
            continue;
        updater->BeginWrite();
        // Rows are copied one at a time because the texture may pad them. At width 100 a row is
        // 400 bytes; with a pitch of 512, row 2 starts at byte 1024 in the texture and at byte 800
        // in the source.
        for (s32 y = 0; y < m_Height; ++y)
            std::memcpy(destination + size_t(y) * size_t(pitch), m_Texels[output] + size_t(y) * m_Width * 4, size_t(m_Width) * 4);
        updater->EndWrite();
        updater->Upload();
    }
    return true;
}

// ---- Systems -------------------------------------------------------------

void BaseSystem::Release()
{
    Geo::GeoDelete(this);
}

void BaseSystem::SetAlbedoData(SystemAlbedoData)
{
    MarkInputChanged();
}

void BaseSystem::SetEnvironmentGuid(GeoGuid environment)
{
    // Setting the same environment again leaves the changed flag alone and so costs no extra
    // solve.
    if (environment != m_EnvironmentGuid)
    {
        m_EnvironmentGuid = environment;
        MarkInputChanged();
    }
}

void BaseSystem::SetPendingUpdateCount(s32 count)
{
    // A positive count is the number of solves still wanted, 0 leaves the system to its changed
    // flag, and a negative count is never used up.
    m_PendingUpdates.store(count, std::memory_order_release);
}

s32 BaseSystem::GetPendingUpdateCount() const
{
    return m_PendingUpdates.load(std::memory_order_acquire);
}

GeoGuid BaseSystem::GetEnvironmentGuid() const
{
    return m_EnvironmentGuid;
}

void BaseSystem::MarkInputChanged()
{
    m_InputChanged.store(true, std::memory_order_release);
}

bool BaseSystem::IsInputChanged() const
{
    return m_InputChanged.load(std::memory_order_acquire);
}

s32 BaseSystem::GetNumSolutionSpaces() const
{
    std::lock_guard<std::mutex> lock(m_SpaceLock);
    return m_SpaceCount;
}

s32 BaseSystem::GetActiveSolutionSpaceIndex() const
{
    // SolveSystem fills, and CommitOutput uploads, the space at index 0 alone, so this answer must
    // stay in step with them.
    return 0;
}

SolutionSpace* BaseSystem::GetSolutionSpace(s32 index) const
{
    // The lock covers the look-up, not the later use of the space. What keeps a space alive during
    // a solve is that its removal is a command, and commands do not run beside a solve.
    std::lock_guard<std::mutex> lock(m_SpaceLock);
    return index >= 0 && index < m_SpaceCount ? m_Spaces[index] : nullptr;
}

void BaseSystem::CommitOutput()
{
    if (SolutionSpace* space = GetSolutionSpace(0))
        if (space->HasNewOutput())
            space->CommitOutput();
}

// Replaces the whole list and keeps at most four spaces. A null array or a count of 0 detaches
// them all. Ownership does not move: the spaces stay in the manager's registry.
void BaseSystem::SetSolutionSpaces(SolutionSpace* const* spaces, s32 count)
{
    std::lock_guard<std::mutex> lock(m_SpaceLock);
    m_SpaceCount = 0;
    for (s32 i = 0; i < count && i < 4 && spaces != nullptr; ++i)
        m_Spaces[m_SpaceCount++] = spaces[i];
}

// Frees the system's own arrays. The input workspace and visibility data were taken by pointer and
// remain with the caller.
CpuSystem::~CpuSystem()
{
    Geo::GeoFree(m_Albedo);
    Geo::GeoFree(m_Emission);
    Geo::GeoFree(m_Lighting);
    Geo::GeoFree(m_PointOutput);
}

// Visibility is optional, but when given it needs one byte per point, because the solve indexes it
// by point. The input and visibility are kept by pointer and must outlive the system.
bool CpuSystem::Initialise(const InputWorkspace* input, const VisibilityData* visibility)
{
    if (input == nullptr || (visibility != nullptr && visibility->m_Length != input->m_PointCount))
        return false;
    m_Id = input->m_SystemId;
    m_Input = input;
    m_Visibility = visibility;
    const size_t clusters = size_t(input->m_ClusterCount) * 16;
    const size_t points = size_t(input->m_PointCount) * 16;
    // A cluster and a lit point take four floats each, and a point's output takes eight: 100
    // points need 1600 bytes of lighting and 3200 of output. An empty input still gets 16 bytes,
    // so null can only mean a failed allocation.
    m_Albedo = static_cast<float*>(Geo::GeoAlloc(clusters ? clusters : 16));
    m_Emission = static_cast<float*>(Geo::GeoAlloc(clusters ? clusters : 16));
    m_Lighting = static_cast<float*>(Geo::GeoAlloc(points ? points : 16));
    m_PointOutput = static_cast<float*>(Geo::GeoAlloc(points ? points * 2 : 16));
    // Arrays that were allocated stay in their members, and the destructor frees them when
    // AllocateSystem releases the object.
    if (!m_Albedo || !m_Emission || !m_Lighting || !m_PointOutput)
        return false;
    // Zeroed memory lets a solve run before SetAlbedoData has been called: surfaces are then black
    // and emit nothing.
    std::memset(m_Albedo, 0, clusters);
    std::memset(m_Emission, 0, clusters);
    std::memset(m_Lighting, 0, points);
    std::memset(m_PointOutput, 0, points * 2);
    return true;
}

// Takes copies, so later writes to the buffers do not reach the system until this is called again.
// A null buffer, or one with another cluster count, leaves the earlier values in place; that
// allows updating one of the two alone.
void CpuSystem::SetAlbedoData(SystemAlbedoData data)
{
    const u32 clusters = m_Input ? m_Input->m_ClusterCount : 0;
    auto copyBuffer = [clusters](ClusterColourBuffer* buffer, float* into)
    {
        if (buffer == nullptr || buffer->m_ClusterCount != clusters)
            return;
        // The engine may be writing the buffer on its own thread, and without the lock the copy
        // could mix old and new clusters.
        std::lock_guard<std::mutex> lock(buffer->m_Lock);
        std::memcpy(into, buffer->m_Values, size_t(clusters) * 16);
    };
    copyBuffer(data.m_AlbedoBuffer, m_Albedo);
    copyBuffer(data.m_EmissiveBuffer, m_Emission);
    MarkInputChanged();
}

// Works in two passes: light each input point, then let every output texel look up its point. A
// system is a single task, so one thread at a time writes its arrays. Each point gathers
// environment light, direct light and emission, plus a bounce taken from the previous solve.
void KitWorkerAccess::SolveSystem(const MultithreadCpuWorker::State& s, CpuSystem& system)
{
    const InputWorkspace* input = system.m_Input;
    if (input == nullptr)
        return;
    const float* env = FindEnvironment(s, system.GetEnvironmentGuid());
    const float outputScale = s.workerProperties.m_IndirectOutputScale;
    const float bounceScale = s.workerProperties.m_BounceScale;
    // Summed in double, since adding many small values to a large float total would lose them.
    double meanSum[3] = {0, 0, 0};
    for (u32 p = 0; p < input->m_PointCount; ++p)
    {
        const InputSamplePoint& point = input->m_Points[p];
        float n[3] = {point.m_Normal[0], point.m_Normal[1], point.m_Normal[2]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero normal stays zero instead of becoming NaN; such a point gets no direct light,
        // because its cosines are all 0.
        if (len > 1e-20f)
            for (float& v : n)
                v /= len;
        // A byte of 255 sees the whole sky and 51 gives 0.2. The factor applies to the environment
        // alone; the lights below are not dimmed by it.
        const float visibility = system.m_Visibility ? system.m_Visibility->m_Bytes[p] / 255.0f : 1.0f;
        float e[3] = {0, 0, 0};
        float w[3] = {0, 0, 0};
        if (env != nullptr)
        {
            EvaluateL2(env, n, e);
            // A low-order harmonic fit can dip below zero on the side away from a strong light,
            // and negative light must not enter the sums.
            for (int c = 0; c < 3; ++c)
                e[c] = std::max(0.0f, e[c]) * visibility;
            // The first band of the environment's luminance points at its light.
            const int axis[3] = {3, 1, 2};
            // In the usual harmonic order the first band is stored as y, z, x at 1, 2, 3, so x is
            // read from 3, y from 1 and z from 2. The three factors turn red, green and blue into
            // luminance.
            for (int k = 0; k < 3; ++k)
                w[k] = (0.2126f * env[axis[k]] + 0.7152f * env[9 + axis[k]] + 0.0722f * env[18 + axis[k]]) * visibility;
        }
        float d[3] = {0, 0, 0};
        float total = KitLuminance(e);
        for (const KitLight& light : s.lights)
        {
            float l[3], colour[3];
            if (!KitLightArrival(light, point.m_Position, l, colour))
                continue;
            const float cosine = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
            // Written as a negated test so that a NaN cosine is skipped as well as light from
            // behind the surface.
            if (!(cosine > 0.0f))
                continue;
            float di[3];
            for (int c = 0; c < 3; ++c)
            {
                di[c] = colour[c] * cosine;
                d[c] += di[c];
            }
            const float lum = KitLuminance(di);
            total += lum;
            // Directions add up weighted by luminance. Lights from different sides partly cancel
            // in w but not in total, and that difference becomes the directionality stored below.
            for (int k = 0; k < 3; ++k)
                w[k] += lum * l[k];
        }
        const u32 cluster = point.m_ClusterIndex;
        float* lighting = system.m_Lighting + size_t(p) * 4;
        float* out = system.m_PointOutput + size_t(p) * 8;
        for (int c = 0; c < 3; ++c)
        {
            const float m = system.m_Emission[cluster * 4 + c];
            // Light bounced once more: the system's mean from the last solve, times this cluster's
            // albedo. With albedo 0.5, a bounce scale of 1 and 1.0 of other light at every point,
            // the mean runs 1, 1.5, 1.75 and closes in on 2, so a still scene needs several solves
            // to settle.
            const float b = bounceScale * system.m_Albedo[cluster * 4 + c] * system.m_PreviousMean[c];
            // Kept without the bounce and the output scale, because this is the array that
            // CopyInputLightingBufferInfo hands out.
            lighting[c] = e[c] + d[c] + m;
            meanSum[c] += double(lighting[c]) + b;
            // The output scale is applied here and not to the mean, so it changes the brightness
            // of the result without feeding back into the next bounce.
            out[c] = (lighting[c] + b) * outputScale;
        }
        lighting[3] = 1.0f;
        const float wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // Without a dominant direction the surface normal stands in, which avoids a division by
        // zero.
        for (int k = 0; k < 3; ++k)
            out[4 + k] = wl > 0.0f ? w[k] / wl : n[k];
        // Two lights of luminance 1 along (0.6, 0, 0.8) and (-0.6, 0, 0.8) give w = (0, 0, 1.6)
        // and a total of 2, hence 0.8. The cap at 1 is needed because the environment's part of w
        // comes straight from its coefficients and can exceed its clamped light.
        out[7] = total > 0.0f ? std::min(1.0f, wl / total) : 0.0f;
    }
    // Becomes the bounce source of the next solve; a system without points gets 0 rather than 0 /
    // 0.
    for (int c = 0; c < 3; ++c)
        system.m_PreviousMean[c] = input->m_PointCount ? float(meanSum[c] / input->m_PointCount) : 0.0f;

    SolutionSpace* space = system.GetSolutionSpace(0);
    // A system without a space has still refreshed its point lighting and mean by now, so the
    // bounces go on building up.
    if (space == nullptr)
        return;
    const RadSystemCore* core = space->m_Core;
    // The exponent handed to the encoder: 1 / 2.2 for colour space 0, otherwise 1, which leaves
    // values linear.
    const float y = space->m_ColourSpace == 0 ? 0.45454547f : 1.0f;
    const size_t texels = size_t(space->m_Width) * size_t(space->m_Height);
    for (size_t t = 0; t < texels; ++t)
    {
        Geo::u8* rgbm = space->m_Texels[0] + t * 4;
        Geo::u8* dir = space->m_Texels[1] + t * 4;
        const s32 p = core->m_TexelPoints[t];
        // Texels marked -1, or naming a point the input does not have, become all zero in both
        // outputs.
        if (p < 0 || u32(p) >= input->m_PointCount)
        {
            std::memset(rgbm, 0, 4);
            std::memset(dir, 0, 4);
            continue;
        }
        const float* out = system.m_PointOutput + size_t(p) * 8;
        EncodeKitRGBM(out, y, rgbm);
        // Maps -1..1 to a byte: -1 gives 0, 0 gives 128 and 1 gives 255.
        for (int k = 0; k < 3; ++k)
            dir[k] = Geo::u8(std::lround(std::clamp(out[4 + k] * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
        dir[3] = Geo::u8(std::lround(std::clamp(out[7], 0.0f, 1.0f) * 255.0f));
    }
    // Set after the last texel is written; the release order keeps a reader of the flag from
    // seeing half-written texels.
    space->m_NewOutput.store(true, std::memory_order_release);
}

// ---- Probe sets ----------------------------------------------------------

void BaseProbeSet::Release()
{
    Geo::GeoDelete(this);
}

// The output array is not freed, since it belongs to the caller of AllocateProbeSet.
BaseProbeSet::~BaseProbeSet()
{
    Geo::GeoFree(m_Positions);
    Geo::GeoFree(m_Solved);
}

// Solves write to the set's own array, and the caller's array changes here alone. A set without an
// output array still solves but never reports new output.
void BaseProbeSet::CommitOutput()
{
    if (m_Output == nullptr || m_ProbeCount == 0)
        return;
    std::memcpy(m_Output, m_Solved, size_t(m_ProbeCount) * 27 * sizeof(float));
    m_NewOutput.store(true, std::memory_order_release);
}

// Each probe starts from the environment's coefficients, or from zero, and overwrites its last
// result, so the lights added next do not pile up over solves. Probes use no visibility and no
// bounce.
void KitWorkerAccess::SolveProbeSet(const MultithreadCpuWorker::State& s, BaseProbeSet& probes)
{
    const float* env = FindEnvironment(s, probes.m_EnvironmentGuid);
    for (s32 q = 0; q < probes.m_ProbeCount; ++q)
    {
        float* sh = probes.m_Solved + size_t(q) * 27;
        if (env != nullptr)
            std::memcpy(sh, env, 27 * sizeof(float));
        else
            std::memset(sh, 0, 27 * sizeof(float));
        for (const KitLight& light : s.lights)
        {
            float l[3], colour[3];
            if (KitLightArrival(light, probes.m_Positions + size_t(q) * 4, l, colour))
                AddDirectionalLightL2(sh, l, colour);
        }
    }
}

// ---- Thread group tasks --------------------------------------------------

bool ExecuteNextTask(WorkerContext* context, s32)
{
    if (context == nullptr)
        return false;
    // Relaxed order is enough, as the counter does nothing but give out distinct numbers. It may
    // run past taskCount, when threads come back and find nothing left.
    const size_t index = context->next.fetch_add(1, std::memory_order_relaxed);
    if (index >= context->taskCount)
        return false;
    if (index < context->systemCount)
        KitWorkerAccess::SolveSystem(*context->state, *context->systems[index]);
    else
        KitWorkerAccess::SolveProbeSet(*context->state, *context->probeSets[index - context->systemCount]);
    // Each task has its own byte, so threads need no lock here. RunSolve commits nothing for a
    // task whose byte stayed 0.
    context->done[index] = 1;
    return true;
}

void RunThreadGroupTaskEntry(const ThreadGroupTaskEntry& entry)
{
    // The stop query is asked after a task, not before, so a thread finishes what it has drawn. A
    // null query means to go on until the tasks run out.
    while (ExecuteNextTask(entry.m_WorkerContext, entry.m_ThreadIndex))
        if (entry.m_StopQuery != nullptr && entry.m_StopQuery->ShouldStop())
            break;
}

void KitWorkerAccess::RunSolve(MultithreadCpuWorker::State& s, bool onUpdateThread)
{
    KitVector<CpuSystem*> systems;
    KitVector<BaseProbeSet*> probeSets;
    // A changed input is enough for one solve even at count 0. Objects with neither reason are
    // left out and keep their last output.
    for (CpuSystem* system : s.systems)
        if (system->GetPendingUpdateCount() != 0 || system->IsInputChanged())
            systems.push_back(system);
    for (BaseProbeSet* probes : s.probeSets)
        if (probes->GetPendingUpdateCount() != 0 || probes->m_Changed.load(std::memory_order_acquire))
            probeSets.push_back(probes);
    if (systems.empty() && probeSets.empty())
        return;

    WorkerContext context;
    context.systemCount = systems.size();
    context.taskCount = systems.size() + probeSets.size();
    context.systems = systems.data();
    context.probeSets = probeSets.data();
    context.state = &s;
    // Starts at 0 for every task, so one that never ran cannot pass for finished.
    KitVector<Geo::u8> done(context.taskCount, 0);
    context.done = done.data();
    IThreadGroup* group = onUpdateThread ? s.group : nullptr;
    // At least one entry is made even if the group reports no threads; otherwise no task would
    // run.
    const s32 threads = group ? std::max<s32>(1, group->GetNumThreads()) : 1;
    KitVector<ThreadGroupTaskEntry> entries(size_t(threads), ThreadGroupTaskEntry{});
    for (s32 i = 0; i < threads; ++i)
        entries[size_t(i)] = ThreadGroupTaskEntry{&context, nullptr, i};
    // Execute has to return after the last entry is done: the context, the entries and the done
    // bytes live on this stack frame and are read right below.
    if (group != nullptr)
        group->Execute(entries.data(), "Enlighten Solvers");
    else
        RunThreadGroupTaskEntry(entries[0]);

    // Commit before the counts go down, so a caller that waits for 0 finds
    // the output in place. Tasks a stop query left out stay pending.
    for (size_t i = 0; i < systems.size(); ++i)
    {
        if (!done[i])
            continue;
        CpuSystem* system = systems[i];
        system->CommitOutput();
        system->m_InputChanged.store(false, std::memory_order_release);
        // When only the changed flag caused the solve, the count is 0 and stays there.
        UseKitPendingUpdate(system->m_PendingUpdates);
    }
    for (size_t i = 0; i < probeSets.size(); ++i)
    {
        if (!done[systems.size() + i])
            continue;
        BaseProbeSet* probes = probeSets[i];
        probes->CommitOutput();
        probes->m_Changed.store(false, std::memory_order_release);
        UseKitPendingUpdate(probes->m_PendingUpdates);
    }
}

// ---- Worker --------------------------------------------------------------

MultithreadCpuWorker::~MultithreadCpuWorker() = default;

// Takes ownership of a heap-made command, which RunCommands deletes after running it. The lock is
// given up before the notify, so the woken thread does not run straight into it.
void MultithreadCpuWorker::PushCommand(BaseCommand* command)
{
    {
        std::lock_guard<std::mutex> lock(m_State->lock);
        m_State->commands.push_back(command);
    }
    m_State->wake.notify_one();
}

// The falloff table is copied into the entry and the record's pointer cleared, so nothing here
// refers to the caller's table afterwards. The id argument replaces the one in the record. Systems
// are not marked as changed: those with a pending count pick the light up at the next solve.
void MultithreadCpuWorker::UpdateLight(GeoGuid id, const LightRecord& light)
{
    KitLight entry;
    entry.record = light;
    entry.record.m_Id = id;
    entry.record.m_FalloffTable = nullptr;
    if (light.m_FalloffTable != nullptr)
        std::memcpy(entry.falloff, light.m_FalloffTable, sizeof(entry.falloff));
    else
        FillDefaultFalloffTable(entry.falloff);
    // An id already present is overwritten, which keeps one entry per light; a second one would be
    // added to the sum twice.
    for (KitLight& existing : m_State->lights)
        if (existing.record.m_Id == id)
        {
            existing = entry;
            return;
        }
    m_State->lights.push_back(entry);
}

void MultithreadCpuWorker::RemoveLight(GeoGuid id)
{
    KitVector<KitLight>& lights = m_State->lights;
    lights.erase(std::remove_if(lights.begin(), lights.end(), [id](const KitLight& l) { return l.record.m_Id == id; }),
                 lights.end());
}

// Searches the worker's list, so a system shows up once its add command has run. Meant for the
// thread that runs the commands, as the list has no lock.
BaseSystem* MultithreadCpuWorker::FindSystem(GeoGuid id) const
{
    return FindKitSorted(m_State->systems, id);
}

BaseProbeSet* MultithreadCpuWorker::FindProbeSet(GeoGuid id) const
{
    return FindKitSorted(m_State->probeSets, id);
}

// Copies a system's point lighting into a new block. The caller's pointer is cleared first, so an
// unknown system or a failed allocation leaves it null.
void MultithreadCpuWorker::RunWorkerFunction(const CopyInputLightingBufferInfo& info)
{
    if (info.m_Buffer == nullptr)
        return;
    *info.m_Buffer = nullptr;
    CpuSystem* system = FindKitSorted(m_State->systems, info.m_SystemId);
    if (system == nullptr || system->m_Input == nullptr)
        return;
    const u32 points = system->m_Input->m_PointCount;
    // Header and values share one allocation, so a single GeoFree releases both. The header is
    // rounded up to a multiple of 16, for example 12 to 16 and 20 to 32, and the values start
    // there.
    const size_t header = (sizeof(InputLightingBuffer) + 15) & ~size_t(15);
    Geo::u8* memory = static_cast<Geo::u8*>(Geo::GeoAlloc(header + size_t(points) * 16));
    if (memory == nullptr)
        return;
    InputLightingBuffer* buffer = new (memory) InputLightingBuffer();
    buffer->m_PointCount = points;
    buffer->m_Values = reinterpret_cast<float*>(memory + header);
    std::memcpy(buffer->m_Values, system->m_Lighting, size_t(points) * 16);
    *info.m_Buffer = buffer;
}

// Runs the batch in queue order and deletes each command after use. Must be called with the
// state's lock open, because removal commands take it themselves.
void KitWorkerAccess::RunCommands(MultithreadCpuWorker::State& s, KitVector<BaseCommand*>& batch)
{
    for (BaseCommand* command : batch)
    {
        command->Execute(*s.manager->GetWorker());
        Geo::GeoDelete(command);
    }
    batch.clear();
}

void* KitWorkerAccess::UpdateThreadMain(void* user)
{
    MultithreadCpuWorker::State& s = *static_cast<MultithreadCpuWorker::State*>(user);
    // Linux allows 15 characters for a thread name, and this one uses them all; a longer name
    // would be refused.
    pthread_setname_np(pthread_self(), "EnlightenUpdate");
    if (s.group != nullptr)
        s.group->Launch();
    KitVector<BaseCommand*> batch;
    std::unique_lock<std::mutex> lock(s.lock);
    for (;;)
    {
        // The condition is tested before sleeping and after each wake-up, so a notify sent before
        // this point is not lost and a spurious one does no harm.
        s.wake.wait(lock, [&s] { return s.quit || !s.commands.empty() || s.pendingSolves > 0; });
        // Commands go before solves and before the quit test, so a solve sees the changes queued
        // ahead of it and quitting first empties the queue.
        if (!s.commands.empty())
        {
            // Swapping takes the whole queue at once, and callers can push new commands while
            // these run with the lock open.
            batch.swap(s.commands);
            s.busy = true;
            lock.unlock();
            RunCommands(s, batch);
            lock.lock();
            s.busy = false;
            s.idle.notify_all();
            continue;
        }
        // Solves still pending at this point are dropped, while commands never are.
        if (s.quit)
            break;
        s.busy = true;
        lock.unlock();
        RunSolve(s, true);
        lock.lock();
        // Lowered after the solve, so that Flush and IsUpdateQueueFull count the one in progress.
        s.pendingSolves = std::max(0, s.pendingSolves - 1);
        s.busy = false;
        s.idle.notify_all();
    }
    s.pendingSolves = 0;
    lock.unlock();
    if (s.group != nullptr)
        s.group->Shutdown();
    return nullptr;
}

// ---- Update manager ------------------------------------------------------

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, const void*)
    : m_Properties(properties)
{
    // The state must be complete before the thread starts, because the thread reads the group at
    // once and reaches the worker through the manager pointer.
    m_Registry = Geo::GeoNew<Registry>();
    m_Worker.m_State = Geo::GeoNew<MultithreadCpuWorker::State>();
    m_Worker.m_State->manager = this;
    m_Worker.m_State->group = properties.m_ThreadGroup;
    m_Worker.m_State->affinity = properties.m_WorkerThreadAffinity;
    StartKitUpdateThread();
}

void MultithreadCpuUpdateManager::StartKitUpdateThread()
{
    MultithreadCpuWorker::State& s = *m_Worker.m_State;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (s.affinity != -1 && s.affinity != 0)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        // Bit i stands for CPU i: a mask of 5 allows CPUs 0 and 2.
        for (int i = 0; i < 32; ++i)
            if (u32(s.affinity) & (1u << i))
                CPU_SET(i, &set);
        pthread_attr_setaffinity_np(&attributes, sizeof(set), &set);
    }
    // Running is set first so that commands queued from now on wait for the
    // thread rather than run beside it.
    m_Worker.m_ThreadRunning.store(true, std::memory_order_release);
    s.threadStarted = pthread_create(&s.thread, &attributes, &KitWorkerAccess::UpdateThreadMain, &s) == 0;
    // Without a thread the manager goes on working: Update then solves, and removals run, on the
    // calling thread.
    if (!s.threadStarted)
        m_Worker.m_ThreadRunning.store(false, std::memory_order_release);
    pthread_attr_destroy(&attributes);
}

void MultithreadCpuUpdateManager::Release()
{
    Geo::GeoDelete(this);
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The thread has to end first; after that no one else touches the lists and they can be
    // emptied here. Releasing the pending objects next takes removed spaces out of the registry,
    // so the loop over the spaces does not release them a second time.
    ShutdownWorkerThread();
    ReleasePendingKitObjects();
    MultithreadCpuWorker::State& s = *m_Worker.m_State;
    for (CpuSystem* system : s.systems)
        system->Release();
    for (BaseProbeSet* probes : s.probeSets)
        probes->Release();
    for (CpuSystem* system : m_Registry->allocated)
        system->Release();
    for (SolutionSpace* space : m_Registry->spaces)
        space->Release();
    // The manager took over the thread group with its properties, and gives it up after the thread
    // that used it has ended.
    if (s.group != nullptr)
        s.group->Release();
    Geo::GeoDelete(m_Worker.m_State);
    m_Worker.m_State = nullptr;
    Geo::GeoDelete(m_Registry);
}

CpuSystem* MultithreadCpuUpdateManager::CreateCpuSystem()
{
    return Geo::GeoNew<CpuSystem>();
}

void MultithreadCpuUpdateManager::Flush()
{
    MultithreadCpuWorker::State& s = *m_Worker.m_State;
    std::unique_lock<std::mutex> lock(s.lock);
    if (!m_Worker.HasOwnThread())
        return;
    // All three conditions are needed: a batch leaves the queue before it runs, and busy covers
    // that gap. Never call this from a command, which would wait for itself to finish.
    s.idle.wait(lock, [&s] { return s.commands.empty() && s.pendingSolves == 0 && !s.busy; });
}

void MultithreadCpuUpdateManager::ShutdownWorkerThread()
{
    MultithreadCpuWorker::State& s = *m_Worker.m_State;
    // Makes a second call harmless, such as the destructor's after an explicit shutdown: the
    // thread is joined once.
    if (s.threadStarted)
    {
        {
            // Setting the flag under the lock keeps the thread from missing it between testing its
            // condition and going to sleep.
            std::lock_guard<std::mutex> lock(s.lock);
            s.quit = true;
        }
        s.wake.notify_one();
        pthread_join(s.thread, nullptr);
        s.threadStarted = false;
    }
    m_Worker.m_ThreadRunning.store(false, std::memory_order_release);
    // Commands that arrived while the thread was ending run here.
    KitVector<BaseCommand*> batch;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        batch.swap(s.commands);
    }
    KitWorkerAccess::RunCommands(s, batch);
}

bool MultithreadCpuUpdateManager::IsUpdateQueueFull() const
{
    MultithreadCpuWorker::State& s = *m_Worker.m_State;
    std::lock_guard<std::mutex> lock(s.lock);
    // The same limit at which Update drops a request, so a caller can ask beforehand.
    return s.pendingSolves >= kMaxPendingSolves;
}

void MultithreadCpuUpdateManager::ReleasePendingKitObjects()
{
    MultithreadCpuWorker::State& s = *m_Worker.m_State;
    KitVector<Geo::IGeoReleasable*> released;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        // The list is taken under the lock and the objects are released outside it, so the update
        // thread is not held up by destructors and texture releases.
        released.swap(s.released);
    }
    for (Geo::IGeoReleasable* object : released)
    {
        KitVector<SolutionSpace*>& spaces = m_Registry->spaces;
        // Systems and probe sets match nothing here. For a space it has to happen before Release,
        // after which the pointer is dead.
        spaces.erase(std::remove(spaces.begin(), spaces.end(), object), spaces.end());
        object->Release();
    }
}

void MultithreadCpuUpdateManager::Update()
{
    MultithreadCpuWorker::State& s = *m_Worker.m_State;
    // Waits until the removal commands have run, so their objects are released in this very call.
    if (s.queuedRemovals.load(std::memory_order_acquire) > 0)
        Flush();
    ReleasePendingKitObjects();
    if (!m_Worker.HasOwnThread())
    {
        KitWorkerAccess::RunSolve(s, false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.lock);
        // Dropping the request loses no change: commands are queued separately, and the solves
        // already waiting will see them.
        if (s.pendingSolves >= kMaxPendingSolves)
            return;
        ++s.pendingSolves;
    }
    s.wake.notify_one();
}

// Takes ownership of the command. Releasing immediately makes the caller wait for all queued work;
// otherwise the object lives until the next Update.
void MultithreadCpuUpdateManager::QueueKitRemoval(BaseCommand* command, bool releaseImmediately)
{
    if (command == nullptr)
        return;
    // Raised before the command can run, as the command lowers it.
    m_Worker.m_State->queuedRemovals.fetch_add(1, std::memory_order_acq_rel);
    if (m_Worker.HasOwnThread())
        m_Worker.PushCommand(command);
    else
    {
        command->Execute(m_Worker);
        Geo::GeoDelete(command);
    }
    if (releaseImmediately)
    {
        Flush();
        ReleasePendingKitObjects();
    }
}

namespace
{
template <class F> void EnqueueKitFunction(MultithreadCpuWorker& worker, const F& f)
{
    // The function object may run after the calling function has returned, so lambdas passed here
    // must capture by value.
    worker.EnqueueCommand(KitFunctionCommand<F>(f));
}

// Makes a heap command for QueueKitRemoval, which sees to its deletion.
template <class F> BaseCommand* NewKitFunctionCommand(const F& f)
{
    return Geo::GeoNew<KitFunctionCommand<F>>(f);
}

// Refuses a GUID that is already there. AddSystem and AddProbeSet count on this to keep each GUID
// once in the worker's lists.
bool InsertKitGuid(KitVector<GeoGuid>& list, GeoGuid id)
{
    auto it = std::lower_bound(list.begin(), list.end(), id);
    if (it != list.end() && *it == id)
        return false;
    list.insert(it, id);
    return true;
}

bool EraseKitGuid(KitVector<GeoGuid>& list, GeoGuid id)
{
    auto it = std::lower_bound(list.begin(), list.end(), id);
    if (it == list.end() || *it != id)
        return false;
    list.erase(it);
    return true;
}
} // namespace

CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* input, const VisibilityData* visibility, s32)
{
    if (input == nullptr || (visibility != nullptr && visibility->m_Length != input->m_PointCount))
        return nullptr;
    CpuSystem* system = CreateCpuSystem();
    if (system == nullptr)
        return nullptr;
    if (!system->Initialise(input, visibility))
    {
        system->Release();
        return nullptr;
    }
    // From here the manager owns the system, even if the caller never adds it.
    m_Registry->allocated.push_back(system);
    return system;
}

bool MultithreadCpuUpdateManager::AddSystem(BaseSystem* system)
{
    if (system == nullptr)
        return false;
    KitVector<CpuSystem*>& allocated = m_Registry->allocated;
    auto it = std::find(allocated.begin(), allocated.end(), system);
    // The GUID is tried only for a system this manager allocated. A system refused for a duplicate
    // GUID stays in the allocated list, where RemoveSystem finds it first.
    if (it == allocated.end() || !InsertKitGuid(m_Registry->systems, system->GetId()))
        return false;
    CpuSystem* cpu = *it;
    allocated.erase(it);
    EnqueueKitFunction(m_Worker, [cpu](MultithreadCpuWorker& w) { InsertKitSorted(w.m_State->systems, cpu); });
    return true;
}

void MultithreadCpuUpdateManager::RemoveSystem(GeoGuid id, bool releaseImmediately)
{
    // A system that was allocated and not added goes first: the engine
    // removes a refused system by its GUID.
    KitVector<CpuSystem*>& allocated = m_Registry->allocated;
    for (auto it = allocated.begin(); it != allocated.end(); ++it)
        if ((*it)->GetId() == id)
        {
            CpuSystem* system = *it;
            allocated.erase(it);
            // Released on the spot: the worker has never seen this system, so no command is
            // needed.
            system->Release();
            return;
        }
    // Dropping the GUID now lets a new system with the same one be added at once; its insert
    // command queues behind this removal.
    if (EraseKitGuid(m_Registry->systems, id))
        QueueKitRemoval(KitWorkerAccess::NewRemovalCommand(&MultithreadCpuWorker::State::systems, id), releaseImmediately);
}

// Takes over the references to the four textures whether it succeeds or fails: a space releases
// them with itself, and if no space could be made they are released here.
SolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const* textures,
                                                                        s32 format)
{
    SolutionSpace* space = Geo::GeoNew<SolutionSpace>();
    if (space != nullptr && textures != nullptr)
        for (int i = 0; i < 4; ++i)
            space->m_Textures[i] = textures[i];
    else if (textures != nullptr)
        for (int i = 0; i < 4; ++i)
            if (textures[i] != nullptr)
                textures[i]->Release();
    if (space == nullptr)
        return nullptr;
    if (core == nullptr || format != kIrradianceFormatRGBM8 || core->m_OutputWidth <= 0 || core->m_OutputHeight <= 0)
    {
        space->Release();
        return nullptr;
    }
    // Kept by pointer, so the core must outlive the space; every solve reads its texel-to-point
    // table.
    space->m_Core = core;
    space->m_Width = core->m_OutputWidth;
    space->m_Height = core->m_OutputHeight;
    // Four bytes per texel: a 64 by 32 output needs 8192 bytes for each of the two images.
    const size_t bytes = size_t(space->m_Width) * size_t(space->m_Height) * 4;
    space->m_Texels[0] = static_cast<Geo::u8*>(Geo::GeoAlloc(bytes));
    space->m_Texels[1] = static_cast<Geo::u8*>(Geo::GeoAlloc(bytes));
    if (space->m_Texels[0] == nullptr || space->m_Texels[1] == nullptr)
    {
        space->Release();
        return nullptr;
    }
    // All zero is also what a solve writes for a texel without a point, so an upload before the
    // first solve shows black.
    std::memset(space->m_Texels[0], 0, bytes);
    std::memset(space->m_Texels[1], 0, bytes);
    IGpuTextureUpdater* updater = space->m_Textures[0] ? space->m_Textures[0]->GetUpdater() : nullptr;
    space->m_ColourSpace = updater ? updater->GetColourSpace() : 1;
    m_Registry->spaces.push_back(space);
    return space;
}

// A solve may be writing to a space at this moment, so a command first detaches it from every
// system, and the caller's side releases it later. Null entries and spaces unknown to the registry
// are skipped.
void MultithreadCpuUpdateManager::ReleaseSystemSolutionSpaces(SolutionSpace* const* spaces, s32 count)
{
    for (s32 i = 0; i < count && spaces != nullptr; ++i)
    {
        SolutionSpace* space = spaces[i];
        KitVector<SolutionSpace*>& live = m_Registry->spaces;
        if (space == nullptr || std::find(live.begin(), live.end(), space) == live.end())
            continue;
        QueueKitRemoval(NewKitFunctionCommand(
            [space](MultithreadCpuWorker& w)
            {
                MultithreadCpuWorker::State& s = *w.m_State;
                for (CpuSystem* system : s.systems)
                {
                    std::lock_guard<std::mutex> spaceLock(system->m_SpaceLock);
                    // Closes the gap and keeps the order: removing B from A, B, C leaves A, C. If
                    // the first space goes, the next one moves to index 0 and becomes the one that
                    // is solved.
                    s32 kept = 0;
                    for (s32 k = 0; k < system->m_SpaceCount; ++k)
                        if (system->m_Spaces[k] != space)
                            system->m_Spaces[kept++] = system->m_Spaces[k];
                    system->m_SpaceCount = kept;
                }
                std::lock_guard<std::mutex> lock(s.lock);
                s.released.push_back(space);
                s.queuedRemovals.fetch_sub(1, std::memory_order_acq_rel);
            }),
            false);
    }
}

// Nine coefficients for each of three channels make the 27 floats per probe, so other counts are
// refused. Positions are copied, four floats each, while the output array is kept by pointer and
// must stay valid as long as the set. The manager does not record the set until AddProbeSet.
BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, s32, const float* positions,
                                                            s32 coefficientsPerChannel, float* output)
{
    if (core == nullptr || coefficientsPerChannel != 9 || (core->m_ProbeCount > 0 && positions == nullptr))
        return nullptr;
    BaseProbeSet* probes = Geo::GeoNew<BaseProbeSet>();
    if (probes == nullptr)
        return nullptr;
    probes->m_Id = core->m_ProbeSetId;
    probes->m_ProbeCount = s32(core->m_ProbeCount);
    probes->m_Output = output;
    const size_t n = core->m_ProbeCount;
    // As with systems, an empty set still gets a small block, so null means failure.
    probes->m_Positions = static_cast<float*>(Geo::GeoAlloc(n ? n * 16 : 16));
    probes->m_Solved = static_cast<float*>(Geo::GeoAlloc(n ? n * 27 * sizeof(float) : 16));
    if (probes->m_Positions == nullptr || probes->m_Solved == nullptr)
    {
        probes->Release();
        return nullptr;
    }
    if (n > 0)
    {
        std::memcpy(probes->m_Positions, positions, n * 16);
        std::memset(probes->m_Solved, 0, n * 27 * sizeof(float));
    }
    return probes;
}

bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    // A null set or a GUID in use gives false, and the set then remains the caller's.
    if (probeSet == nullptr || !InsertKitGuid(m_Registry->probeSets, probeSet->GetId()))
        return false;
    EnqueueKitFunction(m_Worker, [probeSet](MultithreadCpuWorker& w) { InsertKitSorted(w.m_State->probeSets, probeSet); });
    return true;
}

void MultithreadCpuUpdateManager::RemoveProbeSet(GeoGuid id, bool releaseImmediately)
{
    // Acts on added sets alone; a set that was never added has to be released by whoever allocated
    // it.
    if (EraseKitGuid(m_Registry->probeSets, id))
        QueueKitRemoval(KitWorkerAccess::NewRemovalCommand(&MultithreadCpuWorker::State::probeSets, id), releaseImmediately);
}

bool MultithreadCpuUpdateManager::UpdateEnvironment(GeoGuid id, s32 resolution, const float* faces)
{
    if (resolution <= 0 || faces == nullptr)
        return false;
    KitEnvironment environment;
    environment.id = id;
    // Projected on the calling thread, so the faces are not needed after the call and the command
    // carries just 27 floats. Users are not marked as changed; MarkEnvironmentChanged does that.
    ProjectEnvironmentL2(resolution, faces, environment.sh);
    EnqueueKitFunction(m_Worker,
                       [environment](MultithreadCpuWorker& w)
                       {
                           MultithreadCpuWorker::State& s = *w.m_State;
                           for (KitEnvironment& e : s.environments)
                               if (e.id == environment.id)
                               {
                                   e = environment;
                                   return;
                               }
                           s.environments.push_back(environment);
                       });
    return true;
}

void MultithreadCpuUpdateManager::RemoveEnvironment(GeoGuid id)
{
    EnqueueKitFunction(m_Worker,
                       [id](MultithreadCpuWorker& w)
                       {
                           MultithreadCpuWorker::State& s = *w.m_State;
                           s.environments.erase(std::remove_if(s.environments.begin(), s.environments.end(),
                                                               [id](const KitEnvironment& e) { return e.id == id; }),
                                                s.environments.end());
                           // Users of a removed environment lose its light, and marking them makes
                           // the next solve show it even at count 0.
                           KitWorkerAccess::MarkEnvironmentUsers(s, id, false);
                       });
}

void MultithreadCpuUpdateManager::MarkEnvironmentChanged()
{
    // With the last argument true the GUID is not looked at, so an empty one will do.
    EnqueueKitFunction(m_Worker, [](MultithreadCpuWorker& w) { KitWorkerAccess::MarkEnvironmentUsers(*w.m_State, GeoGuid(), true); });
}

void MultithreadCpuUpdateManager::SetUpdateCountForAll(s32 count)
{
    // Reaches the objects listed when the command runs: those added earlier in the queue are
    // included, and those added later keep their own count.
    EnqueueKitFunction(m_Worker,
                       [count](MultithreadCpuWorker& w)
                       {
                           for (CpuSystem* system : w.m_State->systems)
                               system->SetPendingUpdateCount(count);
                           for (BaseProbeSet* probes : w.m_State->probeSets)
                               probes->SetPendingUpdateCount(count);
                       });
}

bool MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    // The negated test turns away NaN along with zero and negative intervals.
    if (!(properties.m_UpdateInterval > 0.0f))
        return false;
    EnqueueKitFunction(m_Worker, [properties](MultithreadCpuWorker& w) { w.m_State->workerProperties = properties; });
    return true;
}

void MultithreadCpuUpdateManager::RemoveLight(GeoGuid id)
{
    EnqueueKitFunction(m_Worker, [id](MultithreadCpuWorker& w) { w.RemoveLight(id); });
}

// Sets the flags and leaves the counts alone, so each marked object gets one solve out of it.
void KitWorkerAccess::MarkEnvironmentUsers(MultithreadCpuWorker::State& s, GeoGuid id, bool all)
{
    for (CpuSystem* system : s.systems)
        if (all || system->GetEnvironmentGuid() == id)
            system->MarkInputChanged();
    for (BaseProbeSet* probes : s.probeSets)
        if (all || probes->GetEnvironmentGuid() == id)
            probes->m_Changed.store(true, std::memory_order_release);
}
} // namespace Enlighten
