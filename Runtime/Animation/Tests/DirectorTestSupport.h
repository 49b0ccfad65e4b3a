#pragma once

#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <functional>

namespace animation_test
{
// A concrete director player whose choices the tests set.
class TestDirectorPlayer : public DirectorPlayer
{
public:
    using Super = DirectorPlayer;
    static constexpr int32_t kClassID = 326;
    static inline ClassType s_ClassType;

    TestDirectorPlayer(MemLabelId label, ObjectCreationMode mode) : DirectorPlayer(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass();

    void CollectFrameProcessors(std::vector<FrameProcessorStage>& processors) override;
    void OnGraphTopologyChanged(FrameData& frame, Playable* root, int32_t outputIndex) override;
    uint32_t GetTimeUpdateMode() override { return updateMode; }
    void ApplyUpdateStage() override;

    uint32_t updateMode = 1;
    uint32_t stage = 2;
    // Empty: the base's processors.
    std::vector<FrameProcessorStage> processors;
    int topologyChanges = 0;
    uint32_t flagsAtChange = 0;
};

// The object model with the director player classes registered.
class DirectorPlayerTest : public DirectorTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    TestDirectorPlayer* NewPlayer();
    // A node destroyed with its tree at the end of the test.
    template <class T = PlainPlayable> T* Node()
    {
        T* node = New<T>();
        m_Nodes.push_back(node);
        return node;
    }

private:
    std::vector<Playable*> m_Nodes;
};
} // namespace animation_test
