/*
 * Checks how a program's type, the renderer, the context level and the capability flags together
 * decide which creation slot is called, if any. Fake creation functions in the slots append a tag
 * to g_Created, so a test sees both the back end chosen and the type handed to it. The fixture's
 * Use() sets up the complete device state for one table row, and TearDown() puts the global state
 * back. IsGpuProgramTypeUnusable has a table of its own, since its answers differ from the
 * factory's for some of the same inputs.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What a back end's creation slot was asked for.
struct CreatedProgram : GpuProgram
{
    // The fields belong to the base class, so they are assigned in the body; an initializer list
    // cannot name them.
    CreatedProgram(int32_t type, int32_t backEnd)
    {
        m_ProgramType = type;
        m_BackEndKind = backEnd;
    }
};
// Shared by both fakes and all tests of the fixture, so it has to be cleared before each case that
// compares its whole contents.
std::vector<std::string> g_Created;

// The tag joins back end and type, so type 5 gives "glsl5". The program is allocated with new and
// passes to the caller, which hands it to the device's DestroyGpuProgram.
GpuProgram* CreateFakeGLSL(int32_t variant, const char*, size_t, GpuProgramParameters*, GpuProgramCreateInfo*)
{
    g_Created.push_back("glsl" + std::to_string(variant));
    return new CreatedProgram(variant, 1);
}
GpuProgram* CreateFakeMetal(int32_t type, const char*, size_t, GpuProgramParameters*, GpuProgramCreateInfo*)
{
    g_Created.push_back("metal" + std::to_string(type));
    return new CreatedProgram(type, 2);
}

// The compatibility flags, first to third.
enum CompatFlags
{
    kNoFlags = 0,
    kES2Flag = 1,
    kES3Flag = 2,
    kES31Flag = 4,
};

struct GpuProgramFactoryTest : ::testing::Test
{
    // Initialized when the fixture is constructed, before SetUp() and before Use() can change a
    // flag, so these are the values to restore.
    const bool savedFlags[3] = {GetGraphicsCaps().runsES2Programs, GetGraphicsCaps().runsES3Programs,
                                GetGraphicsCaps().runsES31Programs};
    std::unique_ptr<FakeThreadableDevice> device;

    void SetUp() override
    {
        g_Created.clear();
        // The order matters: the GLSL slot comes first, the Metal slot second.
        GetGpuProgramCreationSlots() = {&CreateFakeGLSL, &CreateFakeMetal};
    }
    void TearDown() override
    {
        GetGpuProgramCreationSlots() = {};
        // The fake device lives until the fixture is destroyed, which is after this call, so the
        // global pointer is cleared while the device still exists.
        SetRealGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelGL21);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.runsES2Programs = savedFlags[0];
        caps.runsES3Programs = savedFlags[1];
        caps.runsES31Programs = savedFlags[2];
    }
    void Use(GfxDeviceRenderer renderer, int32_t level, int flags)
    {
        // Assigning the new device below destroys the previous one, so the global pointer is
        // detached first and never refers to a destroyed device.
        SetRealGfxDevice(nullptr);
        device = std::make_unique<FakeThreadableDevice>(renderer);
        SetRealGfxDevice(device.get());
        SetGfxContextLevel(level);
        GraphicsCaps& caps = GetGraphicsCaps();
        // All three flags are written, set or not, so nothing carries over from the previous table
        // row.
        caps.runsES2Programs = (flags & kES2Flag) != 0;
        caps.runsES3Programs = (flags & kES3Flag) != 0;
        caps.runsES31Programs = (flags & kES31Flag) != 0;
    }
};

constexpr GfxDeviceRenderer kES2 = kGfxRendererOpenGLES20;
constexpr GfxDeviceRenderer kES3 = kGfxRendererOpenGLES3x;
constexpr GfxDeviceRenderer kCore = kGfxRendererOpenGLCore;
constexpr GfxDeviceRenderer kMetal = kGfxRendererMetal;
constexpr GfxDeviceRenderer kNull = kGfxRendererNull;
} // namespace

TEST(GpuProgram, BaseStartsSupported)
{
    struct Plain : GpuProgram
    {
    } program;
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(program.GetProgramType(), -1);
    EXPECT_EQ(program.GetBackEndKind(), 1);

    GpuProgramCreateInfo info;
    CreateGpuProgramParameters(info);
    CreateGpuProgramChannelBindings(info);
    ASSERT_NE(info.parameters, nullptr);
    ASSERT_NE(info.channelBindings, nullptr);
    // -1 marks an input that no channel feeds; 0 could not, because it is a valid channel number.
    EXPECT_EQ(info.channelBindings->channelForInput[0], -1);
    info.Destroy();
    // Destroy() also resets the pointers, so the info does not keep addresses of destroyed
    // objects.
    EXPECT_EQ(info.parameters, nullptr);
    EXPECT_EQ(info.channelBindings, nullptr);
}

TEST_F(GpuProgramFactoryTest, ProgramTypeTable)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int32_t level;
        int flags;
        int32_t type;
        const char* created; // null: no program
    };
    // Neighbouring rows change one condition at a time. Type 2 is refused at level ES30, but
    // accepted there with the ES31 flag, or without it at ES31AEP. On the core renderer type 7 is
    // refused at GL40 and accepted at GL41, while type 5 depends on the ES2 flag.
    const Case cases[] = {
        {kES3, kGLLevelES30, kNoFlags, 5, "glsl5"},
        {kES3, kGLLevelES30, kNoFlags, 2, nullptr},
        {kES3, kGLLevelES30, kES31Flag, 2, "glsl2"},
        {kES3, kGLLevelES31AEP, kNoFlags, 2, "glsl2"},
        {kES3, kGLLevelES31, kNoFlags, 3, "glsl3"},
        {kES3, kGLLevelES30, kNoFlags, 3, nullptr},
        {kES3, kGLLevelES30, kES31Flag, 3, "glsl3"},
        {kES2, kGLLevelES20, kNoFlags, 4, nullptr},
        {kES2, kGLLevelES20, kES3Flag, 4, "glsl4"},
        {kES2, kGLLevelES20, kNoFlags, 5, "glsl5"},
        {kCore, kGLLevelGL32, kNoFlags, 5, nullptr},
        {kCore, kGLLevelGL32, kES2Flag, 5, "glsl5"},
        {kCore, kGLLevelGL32, kNoFlags, 6, "glsl6"},
        {kCore, kGLLevelGL40, kNoFlags, 7, nullptr},
        {kCore, kGLLevelGL41, kNoFlags, 7, "glsl7"},
        {kCore, kGLLevelGL42, kNoFlags, 8, nullptr},
        {kCore, kGLLevelGL45, kNoFlags, 8, "glsl8"},
        {kMetal, kGLLevelES31AEP, kES31Flag, 5, nullptr}, // GLSL needs a GLES renderer
        {kNull, kGLLevelES30, kNoFlags, 5, nullptr},
        {kMetal, kGLLevelGL21, kNoFlags, 23, "metal23"},
        {kMetal, kGLLevelGL21, kNoFlags, 24, "metal24"},
        {kES3, kGLLevelES30, kNoFlags, 23, nullptr},
        {kES3, kGLLevelES30, kNoFlags, 1, nullptr},
        {kES3, kGLLevelES30, kNoFlags, 9, nullptr},
        {kMetal, kGLLevelGL21, kNoFlags, 22, nullptr},
    };
    for (const Case& c : cases)
    {
        Use(c.renderer, c.level, c.flags);
        g_Created.clear();
        // A new capture for each row keeps its log lines apart. A known type that cannot run here
        // is refused silently, unlike an unrecognised one.
        LogCapture log;
        GpuProgram* program = CreateGpuProgramForType(c.type, "", 0, nullptr, nullptr);
        const std::vector<std::string> expected =
            c.created != nullptr ? std::vector<std::string>{c.created} : std::vector<std::string>{};
        EXPECT_EQ(g_Created, expected) << "type " << c.type << " renderer " << c.renderer << " level " << c.level;
        EXPECT_EQ(program != nullptr, c.created != nullptr) << c.type;
        EXPECT_TRUE(log.lines().empty()) << c.type;
        // The device's base creation is the factory.
        if (program != nullptr)
        {
            EXPECT_EQ(program->GetProgramType(), c.type);
            // The program is destroyed through the device that is current for this row, before the
            // next Use() replaces that device.
            device->DestroyGpuProgram(program);
        }
    }
}

TEST_F(GpuProgramFactoryTest, UnknownTypesWarnAndEmptySlotsGiveNull)
{
    Use(kES3, kGLLevelES30, kNoFlags);
    // 0 and 25 are the values right next to the range 1 to 24. Types 1, 9 and 22 inside it also
    // give null in the table above, but without a warning.
    for (int32_t type : {0, 25, 99, -3})
    {
        LogCapture log;
        EXPECT_EQ(device->CreateGpuProgram(type, "", 0, nullptr, nullptr), nullptr);
        EXPECT_TRUE(log.Contains("GpuProgram creation error: shader program type is unrecognised. You might have a "
                                 "precompiled shader asset from an old Kavel version.",
                                 kConsoleWarning))
            << type;
    }
    // A back end that is not installed creates nothing.
    GetGpuProgramCreationSlots() = {};
    // Type 5 is accepted on this renderer and level when the slot is filled, so the null here
    // comes from the empty slot alone.
    EXPECT_EQ(CreateGpuProgramForType(5, "", 0, nullptr, nullptr), nullptr);
    Use(kMetal, kGLLevelGL21, kNoFlags);
    EXPECT_EQ(CreateGpuProgramForType(23, "", 0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(g_Created.empty());
}

TEST_F(GpuProgramFactoryTest, UnusableTypeTable)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int32_t level;
        int flags;
        int32_t type;
        bool unusable;
    };
    // False does not mean that a program can be created: the null renderer reports false for types
    // it creates nothing for, and so do the unrecognised types 0 and 99. Type 2 at ES30 with the
    // ES31 flag is the opposite case: the factory creates it, yet it counts as unusable.
    const Case cases[] = {
        {kNull, kGLLevelES30, kNoFlags, 1, false},   {kNull, kGLLevelES30, kNoFlags, 23, false},
        {kNull, kGLLevelES30, kNoFlags, 2, false},   {kES3, kGLLevelES30, kNoFlags, 23, true},
        {kES3, kGLLevelES30, kNoFlags, 24, true},    {kMetal, kGLLevelGL21, kNoFlags, 23, false},
        {kMetal, kGLLevelGL21, kNoFlags, 24, false}, {kMetal, kGLLevelGL21, kNoFlags, 1, true},
        {kES3, kGLLevelES30, kNoFlags, 9, true},     {kES3, kGLLevelES30, kNoFlags, 22, true},
        {kES3, kGLLevelES30, kNoFlags, 5, false},    {kES3, kGLLevelES30, kNoFlags, 4, false},
        {kES3, kGLLevelES30, kNoFlags, 3, true},     {kES3, kGLLevelES31, kNoFlags, 3, false},
        {kES3, kGLLevelES30, kES31Flag, 2, true}, // the flags do not count here
        {kES3, kGLLevelES31AEP, kNoFlags, 2, false}, {kCore, kGLLevelGL32, kNoFlags, 6, false},
        {kCore, kGLLevelGL32, kNoFlags, 7, true},    {kCore, kGLLevelGL43, kNoFlags, 8, false},
        {kCore, kGLLevelGL32, kNoFlags, 5, true},    {kMetal, kGLLevelES30, kNoFlags, 5, true},
        {kES3, kGLLevelES30, kNoFlags, 0, false},    {kES3, kGLLevelES30, kNoFlags, 99, false},
    };
    for (const Case& c : cases)
    {
        Use(c.renderer, c.level, c.flags);
        EXPECT_EQ(IsGpuProgramTypeUnusable(c.type), c.unusable)
            << "type " << c.type << " renderer " << c.renderer << " level " << c.level;
    }
}
