#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GI/CullingGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Every call of the script side's entry: the group's handle and its records
// as "index:previous>current".
std::vector<std::string> g_CullingGroupCalls;
// Run after each call is recorded.
void (*g_AfterCullingGroupCall)(ScriptingGCHandle managedObject) = nullptr;

void RecordCullingGroupEvents(ScriptingGCHandle managedObject, const CullingGroupStateChange* events, int32_t count)
{
    std::string text = std::to_string(managedObject) + ":";
    for (int32_t i = 0; i < count; ++i)
        text += " " + std::to_string(events[i].index) + ":" + std::to_string(events[i].previousState) + ">" +
                std::to_string(events[i].currentState);
    g_CullingGroupCalls.push_back(text);
    if (g_AfterCullingGroupCall != nullptr)
        g_AfterCullingGroupCall(managedObject);
}

class CullingGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_CullingGroupCalls.clear();
        SetCullingGroupEventFunc(&RecordCullingGroupEvents);
        // A box from -10 to 10 on every axis.
        const Plane planes[6] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10},
                                 {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
        parameters.Init(false, {}, ~0u, planes, 6);
    }
    void TearDown() override
    {
        SetCullingGroupEventFunc(nullptr);
        g_AfterCullingGroupCall = nullptr;
    }

    CullingGroup& AddGroup(InstanceID camera, const std::vector<Vector4f>& spheres, ScriptingGCHandle handle = 0)
    {
        sphereSets.push_back(std::make_unique<std::vector<Vector4f>>(spheres));
        groups.push_back(std::make_unique<CullingGroup>());
        CullingGroup& group = *groups.back();
        group.targetCamera = camera;
        group.SetBoundingSpheres(sphereSets.back()->data(), static_cast<uint32_t>(spheres.size()));
        registry.Add(group);
        return group;
    }
    static std::vector<int> StatesOf(const CullingGroup& group)
    {
        return std::vector<int>(group.states.begin(), group.states.end());
    }

    CullingParameters parameters;
    std::vector<std::unique_ptr<std::vector<Vector4f>>> sphereSets;
    std::vector<std::unique_ptr<CullingGroup>> groups;
    CullingGroupRegistry registry;
};
} // namespace

// Without borders only the visible bit changes; the changes come as one call
// for the spheres now visible and one for the rest.
TEST_F(CullingGroupTest, AGroupWithoutBordersOnlyChangesTheVisibleBit)
{
    CullingGroup& group = AddGroup(7, {{0, 0, 0, 1}, {50, 0, 0, 1}, {9, 9, 9, 2}}, 42);
    group.managedObject = 42;
    registry.CullAndNotify(parameters, 7, nullptr);
    EXPECT_EQ(StatesOf(group), (std::vector<int>{128, 0, 128}));
    EXPECT_EQ(g_CullingGroupCalls, (std::vector<std::string>{"42: 0:0>128 2:0>128", "42:"}));

    group.spheres = nullptr;
    sphereSets.back()->at(0) = Vector4f(-40, 0, 0, 1);
    group.spheres = sphereSets.back()->data();
    g_CullingGroupCalls.clear();
    registry.CullAndNotify(parameters, 7, nullptr);
    EXPECT_EQ(StatesOf(group), (std::vector<int>{0, 0, 128}));
    EXPECT_EQ(g_CullingGroupCalls, (std::vector<std::string>{"42:", "42: 0:128>0"}));
}

// Bands count the squared borders that |centre - reference|^2 - radius^2
// exceeds, lane by lane over a partial block of four; a sphere beyond the
// last border is invisible unless the group keeps it.
TEST_F(CullingGroupTest, BandsCountTheBordersADistanceExceeds)
{
    CullingGroup& group = AddGroup(7, {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {3, 0, 0, 2}, {6, 0, 0, 0}});
    const float borders[2] = {2.0f, 5.0f};
    group.SetBoundingDistances(borders, 2);
    registry.CullAndNotify(parameters, 7, nullptr);
    // t = 1, 4 (equal to the first border), 9, 5, 36.
    EXPECT_EQ(StatesOf(group), (std::vector<int>{128, 128, 129, 129, 2}));

    group.keepBeyondLastBand = 1;
    registry.CullAndNotify(parameters, 7, nullptr);
    EXPECT_EQ(StatesOf(group)[4], 130);

    // The reference point moves the bands.
    group.referencePoint = Vector3f(6, 0, 0);
    registry.CullAndNotify(parameters, 7, nullptr);
    // t = 25 (equal to the last border), 16, 9, 5, 0.
    EXPECT_EQ(StatesOf(group), (std::vector<int>{129, 129, 129, 129, 128}));
}

// A sphere that turns invisible and changes band in one update is in the
// second call, with both bytes; a sphere that stays as it was is in neither.
TEST_F(CullingGroupTest, ChangesOfInvisibleSpheresComeInTheSecondCall)
{
    CullingGroup& group = AddGroup(7, {{1, 0, 0, 0}, {4, 0, 0, 0}}, 5);
    group.managedObject = 5;
    const float borders[1] = {3.0f};
    group.SetBoundingDistances(borders, 1);
    group.keepBeyondLastBand = 1;
    registry.CullAndNotify(parameters, 7, nullptr);
    g_CullingGroupCalls.clear();

    sphereSets.back()->at(1) = Vector4f(40, 0, 0, 0);
    registry.CullAndNotify(parameters, 7, nullptr);
    EXPECT_EQ(g_CullingGroupCalls, (std::vector<std::string>{"5:", "5: 1:129>1"}));
}

// A group of another camera gets its bands but keeps its visible bit and
// sends nothing; without borders it only loses the bit.
TEST_F(CullingGroupTest, AGroupOfAnotherCameraGetsDistancesOnlyAndNoEvents)
{
    CullingGroup& banded = AddGroup(8, {{50, 0, 0, 0}, {1, 0, 0, 0}});
    const float borders[1] = {3.0f};
    banded.SetBoundingDistances(borders, 1);
    banded.keepBeyondLastBand = 1;
    banded.states[0] = 128;
    CullingGroup& plain = AddGroup(8, {{0, 0, 0, 1}});
    plain.states[0] = 128;
    registry.CullAndNotify(parameters, 7, nullptr);
    EXPECT_EQ(StatesOf(banded), (std::vector<int>{129, 0}));
    EXPECT_EQ(StatesOf(plain), (std::vector<int>{0}));
    EXPECT_TRUE(g_CullingGroupCalls.empty());
}

TEST_F(CullingGroupTest, NothingIsSentWithoutGroupsOrSpheres)
{
    registry.CullAndNotify(parameters, 7, nullptr);
    AddGroup(7, {});
    registry.CullAndNotify(parameters, 7, nullptr);
    EXPECT_TRUE(g_CullingGroupCalls.empty());
}

// Removing the middle of three moves the last into its place; a destroyed
// group leaves the registry.
TEST_F(CullingGroupTest, RemovalMovesTheLastGroupIntoThePlace)
{
    CullingGroup& a = AddGroup(1, {});
    CullingGroup& b = AddGroup(1, {});
    CullingGroup& c = AddGroup(1, {});
    registry.Remove(b);
    EXPECT_EQ(b.index, -1);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(registry.GetGroupCount(), 2u);
    EXPECT_EQ(registry.GetGroup(1), &c);
    registry.Remove(b);
    EXPECT_EQ(registry.GetGroupCount(), 2u);
    EXPECT_EQ(a.index, 0);
}

// Items run group by group, cut at ceil(total / jobs) spheres.
TEST(CullingGroupItems, SpheresAreCutIntoItemsOfAnEvenShare)
{
    CullingGroup first, second;
    std::vector<Vector4f> spheres(200, Vector4f(0, 0, 0, 1));
    first.SetBoundingSpheres(spheres.data(), 100);
    second.SetBoundingSpheres(spheres.data(), 200);
    const CullingGroup* groups[2] = {&first, &second};
    const struct
    {
        int32_t jobs;
        std::vector<std::vector<uint32_t>> items; // group, first, count
    } cases[] = {
        {1, {{0, 0, 100}, {1, 0, 200}}},
        {2, {{0, 0, 100}, {1, 0, 150}, {1, 150, 50}}},
        {3, {{0, 0, 100}, {1, 0, 100}, {1, 100, 100}}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<CullingGroupItem> items;
        SplitCullingGroupItems(groups, 2, c.jobs, items);
        std::vector<std::vector<uint32_t>> got;
        for (const CullingGroupItem& item : items)
            got.push_back({static_cast<uint32_t>(item.group), item.first, item.count});
        EXPECT_EQ(got, c.items) << c.jobs << " jobs";
    }
}

namespace
{
CullingGroupRegistry* g_DisposingRegistry = nullptr;
CullingGroup* g_DisposedByHandler[2] = {};
} // namespace

// A handler that disposes its own group and the next one: both are only
// marked while the events go out, get no further call and are destroyed
// afterwards; the third group's events arrive as usual.
TEST_F(CullingGroupTest, GroupsDisposedByAHandlerAreDestroyedOnceTheEventsAreSent)
{
    std::vector<Vector4f> spheres = {{0, 0, 0, 1}};
    CullingGroup* owned[3];
    for (int i = 0; i < 3; ++i)
    {
        owned[i] = KavelNew<CullingGroup>(kMemCulling);
        owned[i]->managedObject = 0;
        owned[i]->targetCamera = 7;
        owned[i]->SetBoundingSpheres(spheres.data(), 1);
        registry.Add(*owned[i]);
    }
    g_DisposingRegistry = &registry;
    g_DisposedByHandler[0] = owned[0];
    g_DisposedByHandler[1] = owned[1];
    g_AfterCullingGroupCall = [](ScriptingGCHandle)
    {
        if (g_DisposedByHandler[0] == nullptr)
            return;
        g_DisposingRegistry->Dispose(g_DisposedByHandler[0]);
        g_DisposingRegistry->Dispose(g_DisposedByHandler[1]);
        g_DisposedByHandler[0] = nullptr;
    };
    registry.CullAndNotify(parameters, 7, nullptr);
    EXPECT_EQ(g_CullingGroupCalls, (std::vector<std::string>{"0: 0:0>128", "0: 0:0>128", "0:"}));
    ASSERT_EQ(registry.GetGroupCount(), 1u);
    EXPECT_EQ(registry.GetGroup(0), owned[2]);
    EXPECT_EQ(owned[2]->index, 0);
    registry.Dispose(owned[2]);
    EXPECT_EQ(registry.GetGroupCount(), 0u);
}
