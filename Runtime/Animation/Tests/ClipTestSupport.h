#pragma once

// Clips as tests build and read them: the object-model start-up with the clip
// classes, a component that uses motions and records what reaches it, a
// humanoid value table of a few names, and whole-clip reads of data written by
// the data tools.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Tools/AnimationData/ClipData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace animation_test
{

// A component with a user list that records the motion messages it receives.
class MotionUser : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 253;
    static inline ClassType s_ClassType;
    MotionUser(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), users(*this, kMemBaseObject) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass();
    static void InitializeClass();

    UserList users;
};

// Engine start-up with the clip classes, a scene and the humanoid table.
class ClipTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static AnimationClip* NewClip(const char* name = "Clip");
    // Reads a whole stored clip into clip through the converting read; true
    // when the data was marked corrupted.
    static bool ReadClip(AnimationClip& clip, const tools::BuiltObject& stored, uint32_t flags = 0);
};

// The humanoid index table of the tests: the fourteen root and motion names at
// 0 to 13 in order, then "Spine Front-Back" (14) and "Chest Left-Right" (15).
int32_t TestHumanValueIndex(uint32_t hash);

} // namespace animation_test
