/*
 * Checks the class registry: lookups by id and name, the table that answers derivation questions,
 * production of objects by class id, and the four class-wide callback passes. The ClassRegistry
 * tests run on a fixture that already has its classes registered and the derivation table built.
 * The ClassPasses tests start their own runtime, fill callback rows by hand and run register,
 * initialize, post-initialize and clean-up in that order. Their callbacks leave a trace in
 * g_Calls, which is compared as a whole, so order and omissions are both tested.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <string>
#include <vector>

namespace
{
using ClassRegistry = ObjectModelTest;

TEST_F(ClassRegistry, DerivedClassTestFollowsTheClassTree)
{
    struct Case
    {
        int32_t derived;
        int32_t base;
        bool expected;
    };
    // Besides true and false relations the list holds ids that name no class. 77 lies inside the
    // table but is not registered, while -1, 327 and 400 lie outside it. Such an id is derived
    // from nothing, not even from itself, as the pair of 400 shows.
    const Case cases[] = {
        {1, 18, true},   {1, 0, true},   {1, 2, false},    {4, 2, true},    {224, 4, true},  {224, 2, true},
        {4, 224, false}, {114, 8, true}, {114, 18, true},  {8, 114, false}, {78, 6, true},   {78, 9, true},
        {78, 3, false},  {104, 3, true}, {150, 130, true}, {150, 2, false}, {6, 78, false},  {18, 1, false},
        {77, 0, false},  {0, 77, false}, {1, 77, false},   {-1, 0, false},  {0, 327, false}, {400, 400, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Object::IsDerivedFromClassID(c.derived, c.base), c.expected) << c.derived << " from " << c.base;

    // With the last argument false, abstract classes are listed too, so the self-test covers them
    // as well.
    dynamic_array<int32_t> all(kMemTempAlloc);
    Object::FindAllDerivedClasses(0, all, false);
    for (int32_t id : all)
        EXPECT_TRUE(Object::IsDerivedFromClassID(id, id)) << id;
}

TEST_F(ClassRegistry, TableGivesPreOrderPositionsAndSubtreeSizes)
{
    // Children are linked in front of their siblings as the ascending walk
    // adds them; a base is added when its first derived class is reached (18
    // with class 1, 9 with class 3). Positions are pre-order.
    struct Case
    {
        int32_t classID;
        DerivedClassRange expected;
    };
    // A class is derived from a base when its position falls within the base's position and count.
    // Class 4 has {21, 2}, which covers positions 21 and 22; class 224 sits at 22 and is derived
    // from it, while class 1 at 23 is not. The unregistered 77 has a count of 0, so no position
    // can fall within it.
    const Case cases[] = {
        {0, {0, 24}},
        {9, {1, 14}},
        {6, {2, 11}},
        {300, {3, 1}},
        {5, {12, 1}},
        {3, {13, 2}},
        {104, {14, 1}},
        {18, {15, 9}},
        {130, {16, 2}},
        {150, {17, 1}},
        {2, {18, 5}},
        {8, {19, 2}},
        {114, {20, 1}},
        {4, {21, 2}},
        {224, {22, 1}},
        {1, {23, 1}},
        {77, {static_cast<int32_t>(0x80000000), 0}},
    };
    for (const Case& c : cases)
    {
        const DerivedClassRange range = GetDerivedClassRange(c.classID);
        EXPECT_EQ(range.position, c.expected.position) << c.classID;
        EXPECT_EQ(range.count, c.expected.count) << c.classID;
    }
    // The records carry their ranges too.
    EXPECT_EQ(Object::GetClassType(2)->derivedPosition, 18);
    EXPECT_EQ(Object::GetClassType(2)->derivedCount, 5);
    // 326 is the highest id the table can hold and 327 the first beyond it; both give an empty
    // range.
    EXPECT_EQ(GetDerivedClassRange(326).count, 0);
    EXPECT_EQ(GetDerivedClassRange(327).count, 0);
}

TEST_F(ClassRegistry, NamesIdsAndRecords)
{
    EXPECT_EQ(Object::StringToClassID("Transform"), 4);
    EXPECT_EQ(Object::StringToClassID(std::string("GameObject")), 1);
    // Names must match as a whole: a registered name at the start is not enough.
    EXPECT_EQ(Object::StringToClassID("Transformer"), -1);
    EXPECT_EQ(Object::StringToClassID(""), -1);
    EXPECT_STREQ(Object::ClassIDToString(78), "TagManager");
    EXPECT_STREQ(Object::ClassIDToString(0), "Object");
    // An unregistered id gives an empty string rather than null, so the result can be printed
    // directly.
    EXPECT_STREQ(Object::ClassIDToString(77), "");
    EXPECT_EQ(Object::GetBaseClassID(224), 4);
    EXPECT_EQ(Object::GetBaseClassID(18), 0);
    // The root class reports itself as its base, so a walk up by base ids has to stop at 0 by
    // itself.
    EXPECT_EQ(Object::GetBaseClassID(0), 0);

    const ClassType* type = Object::GetClassType(TestTransform::kClassID);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->base, Object::GetClassType(TestComponent::kClassID));
    EXPECT_EQ(type->size, static_cast<int32_t>(sizeof(TestTransform)));
    EXPECT_FALSE(type->isAbstract);
    EXPECT_TRUE(Object::GetClassType(GlobalGameManager::kClassID)->isAbstract);
    EXPECT_EQ(Object::GetClassType(Object::kClassID)->factory, nullptr);
    EXPECT_EQ(Object::GetClassType(77), nullptr);
}

TEST_F(ClassRegistry, FindAllDerivedClassesWalksAscendingIds)
{
    dynamic_array<int32_t> managers(kMemTempAlloc);
    Object::FindAllDerivedClasses(GameManager::kClassID, managers, true);
    // The managers come out by id, not in the pre-order of the table, and the abstract classes
    // among them, such as 9 itself, are left out.
    EXPECT_EQ(ToVector(managers), (std::vector<int32_t>{5, 13, 30, 47, 78, 104, 129, 141, 149, 155, 300}));

    dynamic_array<int32_t> components(kMemTempAlloc);
    Object::FindAllDerivedClasses(TestComponent::kClassID, components, false);
    EXPECT_EQ(ToVector(components), (std::vector<int32_t>{2, 4, 8, 114, 224}));
    components.clear();
    Object::FindAllDerivedClasses(TestComponent::kClassID, components, true);
    // Asking for concrete classes drops 8, the abstract behaviour class, but keeps 114, which
    // derives from it.
    EXPECT_EQ(ToVector(components), (std::vector<int32_t>{2, 4, 114, 224}));
}

TEST_F(ClassRegistry, ProduceMakesConcreteObjectsOnly)
{
    Object* transform = Object::Produce(TestTransform::kClassID, 0, kMemTransform);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetClassID(), TestTransform::kClassID);
    EXPECT_EQ(transform->GetMemoryLabel(), kMemTransform);
    // Three kinds of id are refused alike: registered classes that cannot be instantiated, the
    // unregistered 77, and -1 and 400 outside the table.
    for (int32_t id : {GlobalGameManager::kClassID, GameManager::kClassID, LevelGameManager::kClassID,
                       TestBehaviour::kClassID, Object::kClassID, 77, -1, 400})
        EXPECT_EQ(Object::Produce(id), nullptr) << id;
    // The failed productions drew no id: the next one follows the transform's.
    EXPECT_EQ(Object::AllocateRuntimeInstanceID(), transform->GetInstanceID() - 2);
}

TEST_F(ClassRegistry, RegisteringTwiceIsHarmless)
{
    const ClassType* before = Object::GetClassType(TestTransform::kClassID);
    TestTransform::RegisterClass();
    // The name starts out null, and finding it still null afterwards shows that a refused
    // registration does not touch the record it was given.
    static ClassType other;
    Object::RegisterClassType(TestTransform::kClassID, other, nullptr, "Other", 8, nullptr, true);
    EXPECT_EQ(Object::GetClassType(TestTransform::kClassID), before);
    EXPECT_EQ(other.name, nullptr);
    EXPECT_EQ(Object::StringToClassID("Other"), -1);
}

TEST_F(ClassRegistry, LateRegistrationIsNotInTheTable)
{
    using LateClass = TestClass<90, EditorExtension, "LateClass">;
    // The fixture has built the derivation table by now. The class gets its record, but no
    // position in the tree, so it counts as derived from nothing, not even from class 0.
    LateClass::RegisterClass();
    EXPECT_NE(Object::GetClassType(90), nullptr);
    EXPECT_FALSE(Object::IsDerivedFromClassID(90, EditorExtension::kClassID));
    EXPECT_FALSE(Object::IsDerivedFromClassID(90, 0));
}

TEST_F(ClassRegistry, ClassIdsOutsideTheTableAreRefused)
{
    LogCapture log;
    static ClassType record;
    // The refused calls can share one record, as none of them puts it into the registry. The
    // callback row for 500 goes through the same range check, which makes three messages.
    Object::RegisterClassType(327, record, &EditorExtension::s_ClassType, "TooLarge", 8, nullptr, false);
    Object::RegisterClassType(-3, record, &EditorExtension::s_ClassType, "Negative", 8, nullptr, false);
    RegisterClassCallbacks(500, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    EXPECT_EQ(Object::GetClassType(327), nullptr);
    EXPECT_EQ(Object::StringToClassID("TooLarge"), -1);
    EXPECT_EQ(Object::StringToClassID("Negative"), -1);
    EXPECT_EQ(log.Count("is out of range: class ids must lie between 0 and 326"), 3);
}

// --- The four passes -------------------------------------------------------

std::vector<std::string> g_Calls;

// The callbacks take no arguments, so the id has to be part of the function itself; hence the
// template parameter here and in the three wrappers below.
template <int32_t ID> void Record(const char* pass)
{
    g_Calls.push_back(std::string(pass) + " " + std::to_string(ID));
}

template <int32_t ID> void Initialize()
{
    Record<ID>("init");
}
template <int32_t ID> void PostInitialize()
{
    Record<ID>("post");
}
template <int32_t ID> void Cleanup()
{
    Record<ID>("cleanup");
}

// The pass goes up through the ids and reads the table as it goes. Row 40, added while 20 is being
// handled, still lies ahead and is reached after 30.
void RegisterLateRow()
{
    Record<20>("register");
    // A row added by a register callback is run in the same pass.
    RegisterClassCallbacks(
        40, [] { Record<40>("register"); }, nullptr, nullptr, nullptr);
}

TEST(ClassPasses, RunInAscendingIdAndReReadTheTable)
{
    RuntimeForTest runtime;
    // The rows are added from high to low id, so the ascending trace cannot be a by-product of the
    // order of registration. Each row also has null callbacks, which the passes skip: 10 appears
    // in neither register nor init, 30 not in post and 20 not in cleanup.
    RegisterClassCallbacks(
        30, [] { Record<30>("register"); }, &Initialize<30>, nullptr, &Cleanup<30>);
    RegisterClassCallbacks(20, &RegisterLateRow, &Initialize<20>, &PostInitialize<20>, nullptr);
    RegisterClassCallbacks(10, nullptr, nullptr, &PostInitialize<10>, &Cleanup<10>);
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::PostInitializeAllClasses();
    Object::CleanupAllClasses();
    const std::vector<std::string> expected = {"register 20", "register 30", "register 40", "init 20",   "init 30",
                                               "post 10",     "post 20",     "cleanup 10",  "cleanup 30"};
    EXPECT_EQ(g_Calls, expected);
    // The table is gone after the clean-up pass.
    g_Calls.clear();
    Object::InitializeAllClasses();
    EXPECT_TRUE(g_Calls.empty());
}

TEST(ClassPasses, DuplicateCallbackRowIsLoggedAndOverwritten)
{
    RuntimeForTest runtime;
    LogCapture log;
    RegisterClassCallbacks(1, nullptr, nullptr, nullptr, nullptr); // an empty row is no duplicate
    RegisterClassCallbacks(1, nullptr, &Initialize<1>, nullptr, nullptr);
    EXPECT_TRUE(log.lines().empty());
    // The new row replaces the old one completely and is not merged with it. The earlier init
    // callback is gone, so the trace below holds just "post 1".
    RegisterClassCallbacks(1, nullptr, nullptr, &PostInitialize<1>, nullptr);
    EXPECT_EQ(log.Count("ClassID: 1 is already registered. ClassID's have to be unique"), 1);
    EXPECT_TRUE(log.Contains("ClassID: 1 is already registered", kConsoleError));
    Object::InitializeAllClasses();
    Object::PostInitializeAllClasses();
    EXPECT_EQ(g_Calls, std::vector<std::string>{"post 1"});
    // The clean-up pass drops the callback table, so these rows do not reach a later test.
    Object::CleanupAllClasses();
}
} // namespace
