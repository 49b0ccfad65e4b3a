/*
 * Pins the name tables of the animation runtime: built-in name hashes, human muscle and bone
 * names, and the slot order of the curve attributes. Names are hashed by NameID, and
 * FindCurveAttributeSlot turns such a hash back into a slot. The attribute table is empty until
 * InitializeAnimationRuntime has run, so tests that look up slots call that first.
 */
#include "Runtime/Animation/Kinetra/CurveAttributeTable.h"
#include "Runtime/Animation/Kinetra/NameIdentifiers.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>
#include <string>

using namespace kinetra;

TEST(NameIdentifiers, BuiltInNamesHashAsZlibCrc32)
{
    EXPECT_EQ(BuiltInNameID(92), 0xF8D29E9Fu);
    EXPECT_EQ(BuiltInNameID(0), 0xBE047A60u);
    EXPECT_EQ(BuiltInNameID(92), NameID("PositionX"));
    EXPECT_STREQ(BuiltInNameText(43), "GravityWeight");
    EXPECT_STREQ(BuiltInNameText(102), "DynamicCurve");
    EXPECT_EQ(BuiltInNameID(kBuiltInScaleZ), NameID("ScaleZ"));
    // The lookups above share one table, built a single time.
    EXPECT_EQ(BuiltInNameTableBuildCount(), 1u);
}

TEST(NameIdentifiers, HumanNameListsAndTranslationBones)
{
    EXPECT_STREQ(MuscleName(17), "Jaw Left-Right");
    EXPECT_STREQ(MuscleName(18), "Left Upper Leg Front-Back");
    EXPECT_STREQ(MuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(BoneName(0), "Hips");
    EXPECT_STREQ(BoneName(23), "Jaw");
    EXPECT_STREQ(FingerName(4), "Little");
    EXPECT_STREQ(FingerDoFName(1), "Spread");
    EXPECT_STREQ(PhalangeName(2), "Distal");
    // Pairs of input index and expected bone. Indices 7 and -1 lie just outside the range and give
    // -1.
    const std::pair<int32_t, int32_t> tdof[] = {{0, 7}, {3, 1}, {6, 12}, {7, -1}, {-1, -1}};
    for (const auto& c : tdof)
        EXPECT_EQ(TDoFBone(c.first), c.second) << c.first;
}

TEST(CurveAttributeTable, NamesAreEmptyUntilStartUpBuildsThem)
{
    // Initialization lasts for the whole process, so the empty state can only be seen in one where
    // no other test has run it.
    ExpectInFreshProcess([] {
        for (int32_t i = 0; i < kCurveAttributeCount; ++i)
            EXPECT_STREQ(CurveAttributeName(i), "") << i;
        EXPECT_EQ(FindCurveAttributeSlot(0), -1);
        EXPECT_FALSE(IsNameHashTableReady());
        InitializeAnimationRuntime();
        EXPECT_TRUE(IsNameHashTableReady());
        EXPECT_STREQ(CurveAttributeName(0), "MotionT.x");
    });
}

TEST(CurveAttributeTable, SlotsFollowTheHumanoidOrder)
{
    InitializeAnimationRuntime();
    // Fingers take four slots each, so the left hand's twenty run from 94 to 113 and the right
    // hand starts at 114. "Hips" is a bone but not a curve, and "rootq.w" misses because the hash
    // is case-sensitive.
    const std::pair<const char*, int32_t> lookups[] = {
        {"RootQ.w", 13}, {"LeftHand.Little.3 Stretched", 113}, {"RightShoulderTDOF.z", 154}, {"Hips", -1},
        {"MotionT.x", 0}, {"LeftFootT.x", 14}, {"RightHandQ.w", 41}, {"LeftHand.Thumb.1 Stretched", 94},
        {"RightHand.Thumb.1 Stretched", 114}, {"rootq.w", -1}};
    for (const auto& c : lookups)
        EXPECT_EQ(FindCurveAttributeSlot(NameID(c.first)), c.second) << c.first;
    // Transforms take seven slots, so LeftFootQ.w is 14 + 6 = 20. Muscles start at 42, which puts
    // muscle 51, "Right Hand In-Out", at 93.
    const std::pair<int32_t, const char*> names[] = {{20, "LeftFootQ.w"},
                                                     {42, "Spine Front-Back"},
                                                     {93, "Right Hand In-Out"},
                                                     {95, "LeftHand.Thumb.Spread"},
                                                     {134, "SpineTDOF.x"},
                                                     {137, "ChestTDOF.x"}};
    for (const auto& c : names)
        EXPECT_STREQ(CurveAttributeName(c.first), c.second) << c.first;
    const CurveAttributeID* ids = CurveAttributeIDs();
    // Strictly ascending ids show both that the table is sorted and that no two attribute names
    // share a hash.
    for (int32_t i = 1; i < kCurveAttributeCount; ++i)
        EXPECT_LT(ids[i - 1].id, ids[i].id) << i;
    // Every slot appears once and finds itself.
    for (int32_t slot = 0; slot < kCurveAttributeCount; ++slot)
        EXPECT_EQ(FindCurveAttributeSlot(NameID(CurveAttributeName(slot))), slot);
}
