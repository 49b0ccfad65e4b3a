// A host for the kit in tests: counting allocator, recorded errors, an inline
// dispatcher and a scene described as the physics manager describes its own.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kittest
{
using namespace physx;

// Hands out 16-byte aligned memory and counts what is taken and given back. The counters are
// atomic, so blocks may be taken and returned on different threads. live is the balance a test
// compares with 0 once the kit has been released.
struct CountingAllocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 20 bytes become (20 + 15) & ~15 = 32, and 32 stays 32.
        void* p = std::aligned_alloc(16, (size + 15) & ~size_t(15));
        ++allocations;
        ++live;
        if (reinterpret_cast<uintptr_t>(p) % 16)
            ++misaligned;
        return p;
    }
    void deallocate(void* p) override
    {
        if (p)
            --live;
        std::free(p);
    }
    std::atomic<long> allocations{0}, live{0}, misaligned{0};
};

struct Report
{
    PxErrorCode::Enum code;
    std::string message, file;
    int line;
};

struct RecordingErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The texts are copied into strings, since the pointers need not outlive the call. A null
        // file becomes an empty string.
        reports.push_back({code, message, file ? file : "", line});
    }
    // Hands over the reports gathered since the last call. Moving the vector out leaves the member
    // empty, so a test can call this once to drop old reports and then see just those of its next
    // step.
    std::vector<Report> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(reports);
    }
    std::mutex mutex;
    std::vector<Report> reports;
};

// Runs every task at once on the submitting thread, as a host with no worker
// threads does.
struct InlineDispatcher : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        // The name is taken before run, and release comes last: it drops the reference held on the
        // continuation, which may then run nested inside this call.
        names.push_back(task.getName());
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
    std::vector<std::string> names;
};

// The completion task of a host. Its flag is set last, in release, so the
// host may prepare it again once the flag is seen: the dispatcher touches the
// task after run.
struct CompletionTask : PxLightCpuTask
{
    void run() override {}
    void release() override
    {
        PxLightCpuTask::release();
        done.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "Completion Task"; }
    void prepare(PxScene& scene)
    {
        mTm = scene.getTaskManager();
        mCont = nullptr;
        // This one reference is the host's. simulate adds its own, so the task cannot run until
        // the step has finished and the host has called removeReference as well.
        mRefCount.store(1);
        done.store(false);
    }
    std::atomic<bool> done{false};
};

// Keeps every pair: solid contacts with all touch events and points, or the
// trigger events.
inline PxFilterFlags ReportAllShader(PxFilterObjectAttributes a0, PxFilterData, PxFilterObjectAttributes a1,
                                     PxFilterData, PxPairFlags& flags, const void*, PxU32)
{
    // One trigger in the pair is enough. Its flags leave out eSOLVE_CONTACT, so bodies pass
    // through it.
    if ((a0 | a1) & PxFilterObjectFlag::eTRIGGER)
        flags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT | PxPairFlag::eNOTIFY_TOUCH_FOUND |
                PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    return PxFilterFlag::eDEFAULT;
}

// Owns a foundation, a physics object and the scenes made through scene(). If the foundation is
// refused, the constructor stops early and physics and material stay null; the helpers that make
// scenes and shapes need both.
struct Kit
{
    Kit()
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        if (!foundation)
            return;
        // The mask has bits 1 and 7 clear, so codes 2 and 128 are dropped: debug warnings and
        // performance warnings.
        foundation->setErrorLevel(PxErrorCode::Enum(0xFFFFFF7D));
        PxTolerancesScale scale;
        scale.length = 1;
        scale.mass = 1000;
        scale.speed = 10;
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, scale);
        material = physics->createMaterial(0.6f, 0.6f, 0);
    }
    ~Kit() { shutDown(); }
    void shutDown()
    {
        // Scenes go before the physics object that made them, and the foundation goes last.
        // Clearing the list and nulling the pointers lets a test shut down by hand and the
        // destructor call this again without a second release.
        for (PxScene* s : scenes)
            s->release();
        scenes.clear();
        if (physics)
            physics->release();
        physics = nullptr;
        if (foundation)
            foundation->release();
        foundation = nullptr;
    }

    PxScene* scene(PxSimulationFilterShader shader = ReportAllShader, PxCpuDispatcher* d = nullptr)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = shader;
        desc.cpuDispatcher = d ? d : &dispatcher;
        desc.flags = PxSceneFlag::eENABLE_CCD;
        PxScene* s = physics->createScene(desc);
        scenes.push_back(s);
        return s;
    }

    // half holds half extents: at y = -0.5 with a half height of 0.5 the top face lies at y = 0,
    // the floor of many tests.
    PxRigidStatic* staticBox(PxScene& s, const PxVec3& at, const PxVec3& half)
    {
        PxRigidStatic* a = physics->createRigidStatic(PxTransform(at));
        a->createShape(PxBoxGeometry(half), *material);
        s.addActor(*a);
        return a;
    }

    PxRigidDynamic* dynamicShape(PxScene& s, const PxVec3& at, const PxGeometry& g)
    {
        PxRigidDynamic* a = physics->createRigidDynamic(PxTransform(at));
        a->createShape(g, *material);
        s.addActor(*a);
        return a;
    }

    // One step as the physics manager runs it.
    void step(PxScene& s, PxReal dt = 1.0f / 50)
    {
        // prepare has to set the count before simulate adds to it. The acquire load below pairs
        // with the release store in CompletionTask, so the results are fetched after the
        // dispatcher has let go of the task.
        completion.prepare(s);
        s.simulate(dt, &completion, nullptr, 0, true);
        completion.removeReference();
        while (!completion.done.load(std::memory_order_acquire))
            std::this_thread::yield();
        s.fetchResults(true);
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher dispatcher;
    CompletionTask completion;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    std::vector<PxScene*> scenes;
};

// Records what the scene reports during fetch, and on which thread.
struct EventLog : PxSimulationEventCallback
{
    struct Trigger
    {
        // Compare these pointers by address: after a removal event the shape may already be
        // released.
        PxShape* trigger;
        PxShape* other;
        PxU32 status;
        PxU8 flags;
    };
    struct Contact
    {
        PxShape* s0;
        PxShape* s1;
        PxU16 events, flags, headerFlags;
        std::vector<PxContactPairPoint> points;
    };
    void onConstraintBreak(PxConstraintInfo* c, PxU32 n) override
    {
        seen();
        for (PxU32 i = 0; i < n; ++i)
            broken.push_back(c[i].externalReference);
    }
    void onWake(PxActor** a, PxU32 n) override
    {
        seen();
        woken.insert(woken.end(), a, a + n);
    }
    void onSleep(PxActor** a, PxU32 n) override
    {
        seen();
        slept.insert(slept.end(), a, a + n);
    }
    void onContact(const PxContactPairHeader& h, const PxContactPair* pairs, PxU32 n) override
    {
        seen();
        for (PxU32 i = 0; i < n; ++i)
        {
            Contact c{pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].events, pairs[i].flags, h.flags, {}};
            // extractContacts writes into the space it is given, so the vector grows to 16 points
            // first and then shrinks to the number returned. The points are copied because pair
            // data lives only during the callback.
            c.points.resize(16);
            c.points.resize(pairs[i].extractContacts(c.points.data(), 16));
            contacts.push_back(c);
        }
    }
    void onTrigger(PxTriggerPair* p, PxU32 n) override
    {
        seen();
        for (PxU32 i = 0; i < n; ++i)
            triggers.push_back({p[i].triggerShape, p[i].otherShape, PxU32(p[i].status), p[i].flags});
    }
    void seen()
    {
        if (std::this_thread::get_id() != fetcher)
            ++offThread;
    }
    // Taken when the log is constructed, so build the log on the thread that will call
    // fetchResults.
    std::thread::id fetcher = std::this_thread::get_id();
    std::atomic<int> offThread{0};
    std::vector<void*> broken;
    std::vector<PxActor*> woken, slept;
    std::vector<Contact> contacts;
    std::vector<Trigger> triggers;
};

} // namespace kittest
