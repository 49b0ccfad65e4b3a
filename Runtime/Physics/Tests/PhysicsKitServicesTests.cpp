#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Physics/PhysicsKitServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

using namespace physx;

namespace
{
// Connects and records how; its connections record their release.
struct RecordingConnections : PxVisualDebuggerConnectionManager
{
    struct Connection : PxVisualDebuggerConnection
    {
        bool isConnected() const override { return true; }
        // Counts instead of deleting, because the connection is a plain member of
        // RecordingConnections and is not on the heap.
        void release() override { ++released; }
        int released = 0;
    };
    PxVisualDebuggerConnection* connect(const char* host, int port, PxU32 timeout, PxU32 flags) override
    {
        // Recorded before the refusal is decided, so a refused attempt shows up in calls as well.
        calls.push_back(std::string(host) + ":" + std::to_string(port) + " timeout " + std::to_string(timeout) +
                        " flags " + std::to_string(flags));
        return refuse ? nullptr : &connection;
    }
    std::vector<std::string> calls;
    Connection connection;
    bool refuse = false;
};

class KitServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetNovodexAllocator(), GetErrorStream());
        ASSERT_NE(m_Foundation, nullptr);
        m_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, *m_Foundation, PxTolerancesScale());
    }
    void TearDown() override
    {
        ReleaseVisualDebuggerConnection();
        // Removes the batch mode argument that the debugger test sets, so that it does not reach
        // later tests.
        SetupCommandLine(0, nullptr);
        if (m_Physics)
            m_Physics->release();
        m_Foundation->release();
    }

    RuntimeForTest m_Runtime;
    LogCapture m_Log;
    PxFoundation* m_Foundation = nullptr;
    PxPhysics* m_Physics = nullptr;
};

// Runs the completion task's calls the way the dispatcher does and records them.
struct RecordingTask : PxLightCpuTask
{
    void run() override { calls.push_back("run"); }
    void release() override { calls.push_back("release"); }
    const char* getName() const override { return "Recording"; }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(KitServices, AllocationsArePhysicsMemoryAlignedTo16)
{
    BaseAllocator* physics = GetMemoryManager().GetAllocator(kMemPhysics);
    // 1 and 24 are not multiples of 16, so the alignment has to come from the allocator and not
    // from the requested size.
    for (size_t size : {1u, 24u, 4096u})
    {
        void* block = GetNovodexAllocator().allocate(size, "PxThing", "SomeKitFile.cpp", 99);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        // The owner can only be compared if the memory manager has an allocator for the physics
        // label.
        if (physics != nullptr)
            EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(block), physics) << size;
        GetNovodexAllocator().deallocate(block);
    }
    // A null pointer must be accepted, as with free.
    GetNovodexAllocator().deallocate(nullptr);
}

TEST_F(KitServices, ErrorReportsByCode)
{
    struct Case
    {
        PxErrorCode::Enum code;
        int kind; // -1: nothing logged
        bool withSource;
    };
    // Errors are logged with their source file and line, debug information as a plain log line
    // without them, and the two kinds of warning are dropped.
    const Case cases[] = {
        {PxErrorCode::eINVALID_PARAMETER, kConsoleError, true},
        {PxErrorCode::eINTERNAL_ERROR, kConsoleError, true},
        {PxErrorCode::eDEBUG_INFO, kConsoleLog, false},
        {PxErrorCode::eDEBUG_WARNING, -1, false},
        {PxErrorCode::ePERF_WARNING, -1, false},
    };
    for (const Case& c : cases)
    {
        m_Log.clear();
        GetErrorStream().reportError(c.code, "kit says hello", "KitSource.cpp", 77);
        const std::vector<LogCapture::Line> lines = m_Log.lines();
        if (c.kind < 0)
        {
            EXPECT_TRUE(lines.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.code;
        EXPECT_EQ(lines[0].kind, c.kind) << c.code;
        // rfind with position 0 looks only at the start of the text, so this asks whether the line
        // begins with the message.
        EXPECT_EQ(lines[0].text.rfind("kit says hello", 0), 0u) << c.code;
        EXPECT_EQ(lines[0].text.find("KitSource.cpp") != std::string::npos, c.withSource) << c.code;
        EXPECT_EQ(lines[0].text.find("Line: 77") != std::string::npos, c.withSource) << c.code;
    }
}

TEST_F(KitServices, TheCompletionTaskIsDoneOnlyAfterItsRelease)
{
    static_assert(std::is_same_v<decltype(std::declval<CompletionTask&>().IsDone()), bool>);
    CompletionTask task;
    EXPECT_STREQ(task.getName(), "Completion Task");

    // Without job workers the kit's tasks run inline: the step is complete
    // before the caller starts to wait.
    PxSceneDesc desc(m_Physics->getTolerancesScale());
    // The kit wants a filter shader and a dispatcher before it accepts a scene description. The
    // scene stays empty here, so no pair reaches this one.
    desc.filterShader = [](PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                           PxPairFlags& flags, const void*, PxU32) -> PxFilterFlags
    {
        flags = 1;
        return 0;
    };
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    PxScene* scene = m_Physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetPhysxJobDispatcher().getWorkerCount(), 0u);
    task.Prepare(*scene);
    EXPECT_FALSE(task.IsDone());
    // Prepare leaves the caller holding one reference. The task cannot finish until that one is
    // given up, however early the kit is done.
    EXPECT_EQ(task.getReference(), 1);
    // The kit adds its own reference and drops it once the step is ready to fetch. With no workers
    // that happens inside this call, so the count goes from 1 to 2 and back to 1.
    scene->simulate(0.02f, &task, nullptr, 0, true);
    EXPECT_FALSE(task.IsDone()); // the caller's reference holds it
    // The last reference goes, the count reaches 0 and the task's release marks it done.
    task.removeReference();
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(task.GetScene(), scene);
    // Each simulate has to be paired with fetchResults before the next step may start.
    EXPECT_TRUE(scene->fetchResults(true));

    // The same through the helper the step uses, twice in a row.
    SimulateAndFetch(*scene, task, 0.02f);
    // The second run shows that a finished task can be prepared and waited for again.
    SimulateAndFetch(*scene, task, 0.02f);
    EXPECT_TRUE(task.IsDone());
    // A step the kit would refuse is not waited for.
    for (float refused : {0.0f, -0.02f, std::nanf("")})
        SimulateAndFetch(*scene, task, refused);
    // The kit's complaints arrive in this log through GetErrorStream, so an empty log shows that
    // the zero, negative and NaN steps caused none.
    EXPECT_TRUE(m_Log.lines().empty());
    scene->release();

    // A dispatched task runs, then releases.
    RecordingTask recording;
    GetPhysxJobDispatcher().submitTask(recording);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"run", "release"}));
}

TEST_F(KitServices, TheDebuggerConnectsOnlyInteractivelyToTheLocalMachine)
{
    RecordingConnections connections;
    // No connection manager: nothing.
    ConnectVisualDebugger(*m_Physics);
    EXPECT_EQ(GetVisualDebuggerConnection(), nullptr);

    PxSetPvdConnectionManager(*m_Physics, &connections);
    const char* batch[] = {"player", "-batchmode"};
    SetupCommandLine(2, batch);
    ConnectVisualDebugger(*m_Physics);
    // Batch mode stops the attempt before the manager is asked; it does not merely discard a
    // connection.
    EXPECT_TRUE(connections.calls.empty());
    EXPECT_EQ(GetVisualDebuggerConnection(), nullptr);

    SetupCommandLine(0, nullptr);
    // A refused connection must leave neither a stored connection nor any debugger flags behind.
    connections.refuse = true;
    ConnectVisualDebugger(*m_Physics);
    EXPECT_EQ(GetVisualDebuggerConnection(), nullptr);
    EXPECT_EQ(m_Physics->getVisualDebugger()->getVisualDebuggerFlags(), 0u);

    connections.refuse = false;
    ConnectVisualDebugger(*m_Physics);
    ConnectVisualDebugger(*m_Physics); // already connected
    // Three calls since batch mode ended but two entries: the refused attempt and the successful
    // one. The third call found a connection and did not try again.
    EXPECT_EQ(connections.calls, (std::vector<std::string>{"127.0.0.1:5425 timeout 10 flags 7",
                                                           "127.0.0.1:5425 timeout 10 flags 7"}));
    EXPECT_EQ(GetVisualDebuggerConnection(), &connections.connection);
    EXPECT_EQ(m_Physics->getVisualDebugger()->getVisualDebuggerFlags(), 7u);
    ReleaseVisualDebuggerConnection();
    EXPECT_EQ(connections.connection.released, 1);
    EXPECT_EQ(GetVisualDebuggerConnection(), nullptr);
    // The manager is a local of this test, so the physics object must let go of it before it is
    // destroyed.
    PxSetPvdConnectionManager(*m_Physics, nullptr);
}
