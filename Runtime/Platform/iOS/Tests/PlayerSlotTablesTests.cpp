// The player as its process entry installs it leaves no slot empty that the
// engine calls: every table the shell, the iOS layer and the player call
// through is walked whole after a short run, and only the slots of optional
// modules (ModuleSlot) may stay empty. The player loop's 49 numbered hooks
// are all modules' by their nature (an absent module leaves its hooks
// empty); the loop's own steps are the player subsystems walked here.
#include "Classes/KavelAppController.h"
#include "Classes/PlayerMain.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/IOSSensorHooks.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Platform/iOS/Tests/SlotTables.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The empty slots of a table that must be filled, by field number.
template <class T> std::vector<size_t> EmptyRequiredSlots(const T& table)
{
    std::vector<size_t> empty;
    for (const slot_tables::SlotState& slot : slot_tables::WalkSlots(table))
    {
        EXPECT_NE(slot.kind, slot_tables::SlotKind::kOther) << "field " << slot.index << " is no function slot";
        if (slot.kind == slot_tables::SlotKind::kFunction && !slot.filled)
            empty.push_back(slot.index);
    }
    return empty;
}

using Slots = std::vector<size_t>;

// The walk on a table of its own: each kind of slot, filled and empty.
struct WalkedTable
{
    void (*plain)() = nullptr;
    ModuleSlot<void (*)(int32_t)> module;
    bool (*withResult)(int32_t&) = nullptr;
    ModuleSlot<void (*)()> filledModule;
    void (*empty)(const char*) = nullptr;
};
static_assert(slot_tables::FieldCount<WalkedTable>() == 5);
} // namespace

TEST(SlotTables, TheWalkFindsEveryFieldItsKindAndWhetherItIsFilled)
{
    WalkedTable table;
    table.plain = [] {};
    table.filledModule = [] {};
    const std::vector<slot_tables::SlotState> slots = slot_tables::WalkSlots(table);
    ASSERT_EQ(slots.size(), 5u);
    using Kind = slot_tables::SlotKind;
    const Kind kinds[] = {Kind::kFunction, Kind::kModule, Kind::kFunction, Kind::kModule, Kind::kFunction};
    const bool filled[] = {true, false, false, true, false};
    for (size_t i = 0; i < slots.size(); ++i)
    {
        EXPECT_EQ(slots[i].index, i);
        EXPECT_EQ(slots[i].kind, kinds[i]) << "field " << i;
        EXPECT_EQ(slots[i].filled, filled[i]) << "field " << i;
    }
    // An empty module slot is allowed; the empty plain ones are not.
    EXPECT_EQ(EmptyRequiredSlots(table), (Slots{2, 4}));
}

TEST_F(SandboxFixture, ThePlayersInstallFillsEverySlotTheEngineCalls)
{
    ExpectInFreshProcess(
        [&]
        {
            std::string error;
            ASSERT_TRUE(tools::WriteDataFolder(m_Bundle + "/Data", tools::DataFolderOptions(), error)) << error;
            InstallPlayer();
            const std::string sandbox = m_Root + "/player-sandbox";
            const char* arguments[] = {"kavel-player",
                                       "-kavel-bundle",
                                       m_Bundle.c_str(),
                                       "-kavel-sandbox",
                                       sandbox.c_str(),
                                       "-kavel-frames",
                                       "3",
                                       nullptr};
            ASSERT_EQ(KavelMain(7, const_cast<char**>(arguments)), 0);

            EXPECT_EQ(EmptyRequiredSlots(GetKavelEngineInterface()), Slots()) << "engine interface";
            EXPECT_EQ(EmptyRequiredSlots(GetPlayerSubsystems()), Slots()) << "player subsystems";
            EXPECT_EQ(EmptyRequiredSlots(GetIOSPlatformServices()), Slots()) << "iOS platform services";
            EXPECT_EQ(EmptyRequiredSlots(GetKavelShellInterface()), Slots()) << "shell interface";
            EXPECT_EQ(EmptyRequiredSlots(GetIOSSensorHooks()), Slots()) << "sensor hooks";
            EXPECT_EQ(EmptyRequiredSlots(GetGLPlatformServices()), Slots()) << "GL services";
        },
        [&] { TearDown(); });
}
