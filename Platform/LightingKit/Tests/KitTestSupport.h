/*
 * Builds small lighting scenes in memory, runs them through the update manager and exposes what
 * came out for checking. TestSystemData turns a grid of points into blobs and reads them back as
 * kit objects; AddedTestSystem feeds those to a manager and attaches CPU textures whose bytes stay
 * readable. SolveOnce then drives the manager until the pending counts run out, after which Texel
 * and DecodeRGBM turn output bytes into linear values. The allocator, message and thread group
 * helpers stand in for the services a host supplies, and record how the kit used them.
 */
#pragma once

// Helpers of the lighting kit's tests and benchmark: a counting allocator, a
// message catcher, a thread group on std::thread, CPU output textures, and a
// system built from the writer's blobs.

#include "Platform/LightingKit/DataWriter.h"
#include "Platform/LightingKit/LightingKit.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kittest
{
// Counts what is outstanding and the largest single request.
class CountingAllocator : public Geo::IAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++outstanding;
        ++allocations;
        size_t seen = largest.load();
        // A failed exchange reloads seen with the current maximum, so the loop ends either when
        // this size is stored or when another thread has stored one at least as large.
        while (size > seen && !largest.compare_exchange_weak(seen, size))
        {
        }
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up, and one more alignment is added so that a request for 0 bytes still asks for some.
        // With size 20 and alignment 16 this gives 32 + 16 = 48.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment + alignment);
    }
    void Free(void* memory) override
    {
        --outstanding;
        std::free(memory);
    }
    std::atomic<long> outstanding{0};
    std::atomic<long> allocations{0};
    std::atomic<size_t> largest{0};
};

// Installs the allocator for the scope.
struct ScopedKitAllocator
{
    explicit ScopedKitAllocator(Geo::IAllocator* a) { Geo::InstallAllocator(a); }
    // Puts back null and not the allocator that was there before, so these scopes don't nest:
    // leaving an inner one also ends the outer one's effect.
    ~ScopedKitAllocator() { Geo::InstallAllocator(nullptr); }
};

// Collects the kit's messages for the scope.
struct MessageCatcher
{
    // The handler keeps this object's address as its user pointer, so the catcher has to stay
    // where it was built until its destructor clears the handler.
    MessageCatcher()
    {
        Geo::SetMessageHandler(
            [](const char* m, void* user)
            {
                MessageCatcher* self = static_cast<MessageCatcher*>(user);
                std::lock_guard<std::mutex> lock(self->lock);
                self->messages.push_back(m);
            },
            this);
    }
    ~MessageCatcher() { Geo::SetMessageHandler(nullptr, nullptr); }
    // Hands over the messages gathered so far and leaves the list empty, so a second call returns
    // only what arrived in between.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(this->lock);
        std::vector<std::string> out;
        out.swap(messages);
        return out;
    }
    std::mutex lock;
    std::vector<std::string> messages;
};

// One std::thread per entry; Execute hands each its entry and waits.
class TestThreadGroup : public Enlighten::IThreadGroup
{
public:
    explicit TestThreadGroup(int threads, std::atomic<int>* released = nullptr) : m_Count(threads), m_Released(released) {}
    // Deletes the object, so it must come from plain new. The optional counter lives outside the
    // group and can still be read afterwards.
    void Release() override
    {
        if (m_Released)
            ++*m_Released;
        delete this;
    }
    ~TestThreadGroup() override { Shutdown(); }
    void Launch() override
    {
        // Joins the threads of an earlier launch first; otherwise a second launch would leave two
        // threads per entry, and m_Left would be counted down twice as often as it should.
        Shutdown();
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Quit = false;
        ++launches;
        // The lock is held while the threads are made, so none gets past the top of Loop before
        // all exist. start is captured by value here, not read later by the thread.
        for (int i = 0; i < m_Count; ++i)
            m_Threads.emplace_back([this, i, start = m_Generation] { Loop(i, start); });
    }
    // Can be called repeatedly: with no threads left there is nothing to join. The flag is set
    // under the lock so that a thread about to sleep can't miss the wake-up, and the joins run
    // outside it because the threads need the lock to see the flag.
    void Shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
        m_Threads.clear();
    }
    Enlighten::s32 GetNumThreads() const override { return m_Count; }
    // Needs a prior Launch, at least m_Count entries and one caller at a time: the wait gives up
    // the lock, and a second batch would overwrite m_Entries and m_Left. The entries must live
    // until it returns, which is when the last thread has brought m_Left to 0.
    void Execute(Enlighten::ThreadGroupTaskEntry* entries, const char* batchName) override
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        ++executes;
        lastBatch = batchName;
        lastEntryThreads.clear();
        for (int i = 0; i < m_Count; ++i)
            lastEntryThreads.push_back(entries[i].m_ThreadIndex);
        m_Entries = entries;
        m_Left = m_Count;
        ++m_Generation;
        m_Wake.notify_all();
        m_Done.wait(lock, [this] { return m_Left == 0; });
        m_Entries = nullptr;
    }

    std::atomic<int> executes{0};
    std::atomic<int> launches{0};
    // Put into every entry when set.
    Enlighten::ITaskStopQuery* stopQuery = nullptr;
    std::string lastBatch;
    std::vector<int> lastEntryThreads;

private:
    // start: the batch count when the thread was made, so a batch handed
    // out before the thread first runs is not missed.
    void Loop(int index, unsigned start)
    {
        unsigned seen = start;
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;)
        {
            // Comparing generations makes each thread run once per batch and ignore spurious
            // wake-ups. A thread can't fall two batches behind, since Execute waits for all of
            // them.
            m_Wake.wait(lock, [&] { return m_Quit || m_Generation != seen; });
            if (m_Quit)
                return;
            seen = m_Generation;
            // Works on a copy, so setting the stop query leaves the caller's array unchanged.
            Enlighten::ThreadGroupTaskEntry entry = m_Entries[index];
            if (stopQuery != nullptr)
                entry.m_StopQuery = stopQuery;
            // The task runs unlocked so that the entries can proceed in parallel; the lock is
            // taken again before m_Left is touched.
            lock.unlock();
            Enlighten::RunThreadGroupTaskEntry(entry);
            lock.lock();
            if (--m_Left == 0)
                m_Done.notify_all();
        }
    }

    int m_Count;
    std::atomic<int>* m_Released;
    std::mutex m_Lock;
    std::condition_variable m_Wake, m_Done;
    std::vector<std::thread> m_Threads;
    Enlighten::ThreadGroupTaskEntry* m_Entries = nullptr;
    int m_Left = 0;
    unsigned m_Generation = 0;
    bool m_Quit = false;
};

// CPU output memory with a row pitch, as the engine's updater gives it.
class TestUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // Every byte starts as 0xEE, so texels or row padding that nothing wrote can be told apart
    // from cleared ones. The pitch is in bytes and already covers the width.
    TestUpdater(int width, int height, int pitch, int colourSpace)
        : texels(size_t(pitch) * height, 0xEE), m_Pitch(pitch), m_ColourSpace(colourSpace)
    {
        (void)width;
    }
    void Release() override { Geo::GeoDelete(this); }
    void* GetOutputBuffer(Enlighten::s32) override { return texels.data(); }
    Enlighten::s32 GetRowPitch() override { return m_Pitch; }
    Geo::u64 GetTextureHandle() override { return 0; }
    bool IsReady() override { return true; }
    void BeginWrite() override {}
    void EndWrite() override { ++writes; }
    void Upload() override {}
    void Discard() override {}
    bool IsKind(Enlighten::s32 kind) override { return kind == Enlighten::kCpuTextureKind; }
    Enlighten::s32 GetColourSpace() override { return m_ColourSpace; }

    std::vector<uint8_t> texels;
    std::atomic<int> writes{0};

private:
    int m_Pitch;
    int m_ColourSpace;
};

class TestTexture : public Enlighten::IGpuTexture
{
public:
    explicit TestTexture(TestUpdater* updater, std::atomic<int>* released = nullptr) : m_Updater(updater), m_Released(released) {}
    // Takes the updater with it, so a pointer kept to the updater, and the texels in it, is valid
    // only until the texture is released. Both must come from GeoNew.
    void Release() override
    {
        if (m_Released)
            ++*m_Released;
        m_Updater->Release();
        Geo::GeoDelete(this);
    }
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    TestUpdater* m_Updater;
    std::atomic<int>* m_Released;
};

inline Enlighten::WriterGuid TestGuid(uint32_t n)
{
    return Enlighten::WriterGuid{{n, 0x5151u, n * 7u, 0xA0u}};
}

inline Geo::GeoGuid KitGuid(const Enlighten::WriterGuid& g)
{
    Geo::GeoGuid out;
    out.A = g.words[0];
    out.B = g.words[1];
    out.C = g.words[2];
    out.D = g.words[3];
    return out;
}

// A width × height grid of points at y = 0, normals up, one point per output
// texel, all in cluster 0 unless clusterOf says otherwise.
struct TestSystemData
{
    Enlighten::InputWorkspace* input = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::VisibilityData* visibility = nullptr;
    int width = 0, height = 0;

    // Point i lies at texel i in row order and falls in cluster i % clusters, so clusters must not
    // be 0. With w = 4 and clusters = 3, the point at (1, 1) has index 5 and goes to cluster 2. An
    // empty sky leaves visibility null; normal, when given, points to three floats used for all
    // points.
    TestSystemData(uint32_t id, int w, int h, uint32_t clusters = 1, std::vector<uint8_t> sky = {},
                   float normal[3] = nullptr)
        : width(w), height(h)
    {
        std::vector<Enlighten::WriterSamplePoint> points;
        std::vector<int32_t> texels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                Enlighten::WriterSamplePoint p = {{float(x), 0.0f, float(y)}, {0, 1, 0}, uint32_t((y * w + x) % clusters)};
                if (normal)
                    for (int k = 0; k < 3; ++k)
                        p.normal[k] = normal[k];
                texels.push_back(int32_t(points.size()));
                points.push_back(p);
            }
        std::vector<uint8_t> iw = Enlighten::WriteInputWorkspaceBlob(TestGuid(id), points, clusters);
        // Uses the same id as the input workspace, so both blobs carry one guid.
        std::vector<uint8_t> rsc = Enlighten::WriteRadSystemCoreBlob(TestGuid(id), w, h, w / 2 + 1, h / 2 + 1, texels);
        Geo::GeoMemoryStream a(iw.data(), iw.size()), b(rsc.data(), rsc.size());
        input = Enlighten::ReadInputWorkspace(a, ~0u);
        core = Enlighten::ReadRadSystemCore(b, 4);
        if (!sky.empty())
        {
            std::vector<uint8_t> vis = Enlighten::WriteVisibilityData(sky);
            Geo::GeoMemoryStream c(vis.data(), vis.size());
            visibility = Enlighten::ReadVisibilityData(c);
        }
    }
    ~TestSystemData()
    {
        Enlighten::DeleteInputWorkspace(input);
        Enlighten::DeleteRadSystemCore(core);
        Enlighten::DeleteVisibilityData(visibility);
    }
};

// A system added to the manager with two CPU output textures.
struct AddedTestSystem
{
    Enlighten::CpuSystem* system = nullptr;
    Enlighten::SolutionSpace* space = nullptr;
    TestUpdater* outputs[2] = {};

    // If allocation or adding fails, space and both outputs stay null, while system may be set;
    // check space before calling Texel. There is no destructor, so system and space are not
    // released with this struct.
    AddedTestSystem(Enlighten::MultithreadCpuUpdateManager& manager, const TestSystemData& data, int colourSpace = 1)
    {
        system = manager.AllocateSystem(data.input, data.visibility, 1);
        if (system == nullptr || !manager.AddSystem(system))
            return;
        Enlighten::IGpuTexture* textures[4] = {};
        for (int i = 0; i < 2; ++i)
        {
            // Each row gets 8 bytes of padding, so code that assumes tightly packed rows puts its
            // texels in the wrong place.
            outputs[i] = Geo::GeoNew<TestUpdater>(data.width, data.height, data.width * 4 + 8, colourSpace);
            textures[i] = Geo::GeoNew<TestTexture>(outputs[i]);
        }
        space = manager.AllocateSystemSolutionSpace(data.core, textures, Enlighten::kIrradianceFormatRGBM8);
        system->SetSolutionSpaces(&space, 1);
    }
    // Texel (x, y) of output o.
    const uint8_t* Texel(int o, int x, int y, int width) const
    {
        return outputs[o]->texels.data() + size_t(y) * (width * 4 + 8) + size_t(x) * 4;
    }
};

// Six uniform faces of linear colour c.
inline std::vector<float> UniformFaces(int resolution, const float c[3])
{
    std::vector<float> faces(size_t(6) * resolution * resolution * 4);
    for (size_t i = 0; i < faces.size(); i += 4)
    {
        faces[i] = c[0];
        faces[i + 1] = c[1];
        faces[i + 2] = c[2];
        faces[i + 3] = 1.0f;
    }
    return faces;
}

// The fourth byte scales the colour by up to 5, and y is an exponent on that scale alone. A fourth
// byte of 102 gives a scale of 2, so a channel of 255 decodes to 2 with y = 1 and to 4 with y = 2.
inline float DecodeRGBM(const uint8_t* t, int channel, float y = 1.0f)
{
    return std::pow(5.0f * t[3] / 255.0f, y) * t[channel] / 255.0f;
}

// Worker properties with the given output and bounce scales.
inline Enlighten::UpdateManagerWorkerProperties TestWorkerProperties(float outputScale, float bounce)
{
    Enlighten::UpdateManagerWorkerProperties p;
    p.m_UpdateMode = 2;
    p.m_IndirectOutputScale = outputScale;
    p.m_BounceScale = bounce;
    return p;
}

// Runs solves until every listed system has used a pending count of 1.
inline void SolveOnce(Enlighten::MultithreadCpuUpdateManager& manager, std::initializer_list<Enlighten::BaseSystem*> systems)
{
    manager.Flush();
    for (Enlighten::BaseSystem* s : systems)
        s->SetPendingUpdateCount(1);
    for (;;)
    {
        bool pending = false;
        for (Enlighten::BaseSystem* s : systems)
            pending = pending || s->GetPendingUpdateCount() > 0;
        if (!pending)
            break;
        // Update is called again on every pass while any count is above 0, and the yield lets
        // worker threads run in between.
        manager.Update();
        std::this_thread::yield();
    }
    manager.Flush();
}
} // namespace kittest
