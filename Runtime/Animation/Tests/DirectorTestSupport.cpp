/*
 * Registers a director player class that the tests steer through its fields, and brings the object
 * model up and down around each test. The set-up hands over the register callbacks of the class
 * chain from base to derived, then registers and initializes the classes together. The tear-down
 * destroys objects and node trees first, since their classes must still exist then.
 */
#include "Runtime/Animation/Tests/DirectorTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"

namespace animation_test
{
void TestDirectorPlayer::RegisterClass()
{
    // The base's class type is passed on as the parent below, so the base has to be registered
    // first.
    if (Object::GetClassType(DirectorPlayer::kClassID) == nullptr)
        DirectorPlayer::RegisterClass();
    Object::RegisterClassType(kClassID, s_ClassType, &DirectorPlayer::s_ClassType, "TestDirectorPlayer",
                              static_cast<int32_t>(sizeof(TestDirectorPlayer)),
                              &ConstructObjectOfClass<TestDirectorPlayer>, false);
}

void TestDirectorPlayer::CollectFrameProcessors(std::vector<FrameProcessorStage>& out)
{
    // A test's own list replaces the base's processors and is not added to them.
    if (processors.empty())
        DirectorPlayer::CollectFrameProcessors(out);
    else
        out.insert(out.end(), processors.begin(), processors.end());
}

void TestDirectorPlayer::OnGraphTopologyChanged(FrameData& frame, Playable*, int32_t)
{
    ++topologyChanges;
    flagsAtChange = frame.flags;
}

void TestDirectorPlayer::ApplyUpdateStage()
{
    // There is no graph after a stop, and then no stage to set.
    if (m_Graph != nullptr)
        SetPlayableGraphStage(m_Graph, stage);
}

void DirectorPlayerTest::SetUp()
{
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                           &Behaviour::CleanupClass);
    RegisterClassCallbacks(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TestDirectorPlayer::kClassID, &TestDirectorPlayer::RegisterClass, nullptr, nullptr,
                           nullptr);
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
}

void DirectorPlayerTest::TearDown()
{
    DestroyLiveObjects();
    for (Playable* node : m_Nodes)
        DestroyPlayableTree(node);
    // Stopped and replaced graphs leave the manager's lists only at a later pass, so one runs
    // before the class cleanup.
    GetDirectorManager().RunStage(2);
    Object::CleanupAllClasses();
}

TestDirectorPlayer* DirectorPlayerTest::NewPlayer()
{
    return static_cast<TestDirectorPlayer*>(
        Object::Produce(TestDirectorPlayer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace animation_test
