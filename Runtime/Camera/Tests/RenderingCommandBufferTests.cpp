// Command buffers on the recording device: reading the stream (alignment,
// variable parts, refusals of what does not fit), target lookups and their
// warnings, temporaries, restored state and the event lists.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/Tests/CommandStreamWriter.h"
#include "Runtime/Camera/Tests/RecordingBlitFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <string>
#include <vector>

namespace
{
// An empty body is enough: the test only compares the recorded call, where the callback shows as
// ptr beside its id.
void CommandBufferTestPluginEvent(int32_t) {}

// Holds one reference to each buffer a test makes and takes buffers through preparation and
// execution on the recording device of the base fixture.
class CommandBufferTest : public RecordingBlitTest
{
protected:
    void TearDown() override
    {
        // Buffers are counted objects, so the reference from their creation is given back instead
        // of calling delete. This happens before the base fixture takes its own objects down.
        for (RenderingCommandBuffer* buffer : buffers)
            ThreadSharedObject::ReleaseAndDelete(buffer);
        buffers.clear();
        RecordingBlitTest::TearDown();
    }
    RenderingCommandBuffer& MakeBuffer(const std::string& name)
    {
        // The list holds pointers, so a reference returned earlier stays valid when the list
        // grows.
        buffers.push_back(new RenderingCommandBuffer(name));
        return *buffers.back();
    }
    // Static, so that the case tables can call it from lambdas that capture nothing. The stream
    // stores the integer index of a name, not its text.
    static int32_t Name(const char* text) { return MaterialTestName(text).index; }
    // Prepares and executes on a fresh node queue.
    void Run(RenderingCommandBuffer& buffer)
    {
        // Both steps get the same queue, and preparation comes first because it fills the texture
        // slots in the stream. ReleaseAfterRender is left to the tests, so what a preparation
        // retains can still be counted: two runs of a draw hold two material references.
        RenderNodeQueue queue(kMemTempJobAlloc);
        buffer.Prepare(Context(), queue);
        buffer.Execute(Context(), queue);
        queue.Cleanup();
    }
    bool HasFloat(const char* name) { return Context().m_Properties.HasProperty(MaterialTestName(name)); }
    // Gives -1 for a property that is not set, so a test has to use other values to tell the two
    // apart.
    float FloatOf(const char* name)
    {
        int32_t count = 0;
        const void* value = Context().m_Properties.FindValue(kShaderPropertyFloat, MaterialTestName(name), count);
        return value != nullptr ? *static_cast<const float*>(value) : -1.0f;
    }

    std::vector<RenderingCommandBuffer*> buffers;
};

TEST_F(CommandBufferTest, CommandsAreReadOnTheirAlignmentWithTheirVariablePartsAndSlotsRefilledEachTime)
{
    RenderingCommandBuffer& buffer = MakeBuffer("layout");
    buffer.SetHasPropertyCommands(true);
    CommandStreamWriter writer(buffer);
    Material* material = MakeMaterial(lit);
    // Offsets, traced: the first draw has its id at 0 and 104 bytes of arguments from 8 to 112. _A
    // takes 112 to 124. The second draw has its id at 124 and arguments from 128 to 232, and its
    // block of 6 bytes is padded to 240. _B ends at 252, _C with its three floats at 276 and _D at
    // 288. The id of the target command ends at 292, so its 32 bytes of arguments run from 296 to
    // 328.
    writer.DrawProcedural(material->GetInstanceID(), 0, 3, 0);
    writer.SetFloat(Name("_A"), 1.0f);
    writer.DrawProcedural(material->GetInstanceID(), 0, 3, 6);
    writer.SetFloat(Name("_B"), 2.0f);
    writer.SetFloatArray(Name("_C"), {1, 2, 3});
    writer.SetFloat(Name("_D"), 4.0f);
    RenderTexture* target = MakeRT(8, 8);
    writer.SetRenderTarget({target->GetInstanceID(), 0, -1});
    // Ids on 4 bytes, arguments of 8-aligned commands on 8: the target's
    // arguments start at 296, its texture slot 24 bytes on.
    ASSERT_EQ(buffer.GetStream().size(), 328u);

    // Runs before any preparation, so the texture slot is not filled yet. The values after the
    // draws come out right only if each draw, with its block, is stepped over by its exact size.
    buffer.ExecuteProperties(Context());
    EXPECT_EQ(FloatOf("_A"), 1.0f);
    EXPECT_EQ(FloatOf("_B"), 2.0f) << "a block of 6 bytes is stepped over as 8";
    EXPECT_TRUE(Context().m_Properties.HasProperty(MaterialTestName("_C")));
    EXPECT_EQ(FloatOf("_D"), 4.0f);

    // Every preparation writes the slots again.
    const size_t slot = 296 + 24;
    for (int round = 0; round < 2; ++round)
    {
        // Garbage goes into the slot first, so a pointer left by the round before cannot pass for
        // a new one.
        std::memset(buffer.GetStream().data() + slot, 0xAB, 8);
        RenderNodeQueue queue(kMemTempJobAlloc);
        buffer.Prepare(Context(), queue);
        RenderTexture* written = nullptr;
        // The slot is a whole pointer of 8 bytes inside a byte stream, hence the copy instead of a
        // cast.
        std::memcpy(&written, buffer.GetStream().data() + slot, 8);
        EXPECT_EQ(written, target) << round;
        buffer.ReleaseAfterRender();
    }
    EXPECT_TRUE(log.lines().empty());

    // A plug-in event reaches the device with its callback and id.
    RenderingCommandBuffer& plugin = MakeBuffer("plugin");
    CommandStreamWriter(plugin).PluginEvent(&CommandBufferTestPluginEvent, 7);
    recorder.calls.clear();
    Run(plugin);
    EXPECT_EQ(CallsStarting("IssuePluginEventAndData"), std::vector<std::string>{"IssuePluginEventAndData ptr 7"});
}

TEST_F(CommandBufferTest, TargetReferencesResolveOrWarnOncePerText)
{
    RenderingCommandBuffer& buffer = MakeBuffer("lookups");
    RenderTexture* own = MakeRT(8, 8);
    struct Case
    {
        int32_t type;
        int32_t name;
        bool resolved;
        // Whether the texture passed in is still there afterwards. Type 0 with name -1 leaves it
        // alone; the other cases replace it, even when the lookup fails, so a caller cannot count
        // on its old value after a false result.
        bool keepsOwn;
        const char* warning;
    };
    const Case cases[] = {
        {0, -1, true, true, nullptr},
        {2, -1, true, false, nullptr},
        {3, -1, false, false,
         "CommandBuffer: built-in render texture type 3 not found while executing lookups (Blit source)"},
        {9, -1, false, false,
         "CommandBuffer: built-in render texture type 9 not found while executing lookups (Blit source)"},
        {0, Name("_Missing"), false, false,
         "CommandBuffer: temporary render texture _Missing not found while executing lookups (Blit source)"},
    };
    for (const Case& c : cases)
    {
        log.clear();
        // The second attempt fails in the same way but must add no warning. Types 3 and 9 still
        // get one each on the same buffer, because the type is part of the text.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            RenderTexture* texture = own;
            EXPECT_EQ(buffer.ResolveRenderTarget(c.type, &c.name, "Blit source", texture), c.resolved) << c.type;
            EXPECT_EQ(texture == own, c.keepsOwn) << c.type;
        }
        EXPECT_EQ(log.lines().size(), c.warning != nullptr ? 1u : 0u) << c.type;
        if (c.warning != nullptr)
            EXPECT_EQ(log.Count(c.warning), 1) << c.type;
    }

    // Two temporaries of one name: both are made, lookups find the first.
    CommandStreamWriter writer(buffer);
    writer.GetTemporary(Name("_Tmp"), 8, 8);
    writer.GetTemporary(Name("_Tmp"), 16, 16);
    RenderNodeQueue queue(kMemTempJobAlloc);
    // Preparation alone makes the temporaries; nothing has to be executed before they can be
    // looked up.
    buffer.Prepare(Context(), queue);
    ASSERT_EQ(buffer.GetTemporaryTextures().size(), 2u);
    RenderTexture* found = nullptr;
    const int32_t name = Name("_Tmp");
    ASSERT_TRUE(buffer.ResolveRenderTarget(0, &name, "Blit source", found));
    EXPECT_EQ(found, buffer.GetTemporaryTextures()[0].texture);
    // The two sizes differ so that the width tells which one was found: 8 is the first, 16 would
    // be the second.
    EXPECT_EQ(found->GetWidth(), 8);
    // The pool counts both as in use, also the one that no lookup by name reaches, and
    // ReleaseAfterRender has to return both.
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 2u);
    buffer.ReleaseAfterRender();
    EXPECT_TRUE(buffer.GetTemporaryTextures().empty());
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
}

TEST_F(CommandBufferTest, AnUnknownOrMalformedCommandStopsItsBufferWithOneError)
{
    struct Case
    {
        const char* name;
        std::function<void(CommandStreamWriter&)> write;
        const char* error;
        // False for the truncated command: it has 2 of the 8 argument bytes of a SetFloat, and a
        // command written after it would supply the others.
        bool rest = true; // a command follows the refused one
    };
    // The number in an unknown command's message is the id that was read, and the one in brackets
    // is the command before it: 10 after a SetFloat, 19 when nothing came before. A malformed
    // command is named by its own id.
    const Case cases[] = {
        {"unknown-first", [](CommandStreamWriter& w) { w.Raw({42, 0, 0, 0}); },
         "Unknown RenderingCommandBuffer command: 42 (previous command: 19) in unknown-first"},
        {"unknown-later",
         [](CommandStreamWriter& w)
         {
             w.SetFloat(Name("_Before"), 1.0f);
             w.Raw({99, 0, 0, 0});
         },
         "Unknown RenderingCommandBuffer command: 99 (previous command: 10) in unknown-later"},
        {"truncated", [](CommandStreamWriter& w) { w.Raw({10, 0, 0, 0, 1, 0}); },
         "Malformed RenderingCommandBuffer command: 10 in truncated", false},
        {"colors", [](CommandStreamWriter& w) { w.SetRenderTargetMulti(std::vector<RenderTargetRef>(9), {0, 0, -1}); },
         "Malformed RenderingCommandBuffer command: 5 in colors"},
        {"array",
         [](CommandStreamWriter& w)
         {
             // A valid array comes first, so the refusal can only come from the second one, whose
             // count is then overwritten with -1.
             w.SetFloatArray(Name("_Array"), {1.0f});
             w.Put(w.Begin(kRenderCommandSetFloatArrayProperty, false, 8) + 4, int32_t(-1));
         },
         "Malformed RenderingCommandBuffer command: 14 in array"},
        {"block",
         [](CommandStreamWriter& w)
         {
             // The block size sits 84 bytes into the arguments. It announces 64 bytes, but only
             // the 12 bytes of the SetFloat written afterwards follow, so the block would run past
             // the end of the stream.
             const size_t at = w.Begin(kRenderCommandDrawProcedural, true, 104);
             w.Put(at + 84, int32_t(64));
         },
         "Malformed RenderingCommandBuffer command: 2 in block"},
        {"nodes",
         [](CommandStreamWriter& w)
         {
             w.DrawRenderer(0, 0, 0, -1);
             w.DrawRenderer(0, 0, 0, -1);
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        RenderingCommandBuffer& buffer = MakeBuffer(c.name);
        // Needed for the check on _After to mean something: it lets the property pass at the end
        // of the loop run over the buffer as well.
        buffer.SetHasPropertyCommands(true);
        CommandStreamWriter writer(buffer);
        c.write(writer);
        if (c.rest)
            writer.SetFloat(Name("_After"), 1.0f);
        if (c.error == nullptr)
            buffer.SetNodeCount(1); // fewer nodes than draws
        log.clear();
        // Two runs and the property pass each meet the bad command, yet the message may appear
        // only once in all three.
        Run(buffer);
        Run(buffer);
        buffer.ExecuteProperties(Context());
        const std::string expected =
            c.error != nullptr ? c.error : std::string("Malformed RenderingCommandBuffer command: 0 in ") + c.name;
        EXPECT_EQ(log.Count(expected), 1) << c.name;
        // The context is shared by the cases, so an _After set by one buffer would also show up in
        // the cases after it.
        EXPECT_FALSE(HasFloat("_After")) << c.name << ": the rest of the buffer is skipped";
        buffer.ReleaseAfterRender();
    }
}

TEST_F(CommandBufferTest, TargetsChangeOnlyWhenEveryLookupSucceedsAndAreRestoredAfter)
{
    RenderTexture* original = MakeRT(16, 16);
    RenderTexture* other = MakeRT(8, 8);
    ASSERT_TRUE(RenderTexture::SetActive(original));
    struct Case
    {
        const char* name;
        std::function<void(CommandStreamWriter&)> write;
        // Expected number of SetRenderTargets calls: one when the buffer binds its target and one
        // when the old target is put back. A buffer that binds nothing must not cause a restoring
        // call either, so it stays at 0.
        size_t bindings;
    };
    // In the first case one colour resolves and the other does not. The count of 0 shows that the
    // good one is not bound by itself.
    const Case cases[] = {
        {"multi-missing",
         [&](CommandStreamWriter& w)
         { w.SetRenderTargetMulti({{other->GetInstanceID(), 0, -1}, {0, 0, Name("_Nowhere")}}, {0, 0, -1}); },
         0},
        {"properties", [](CommandStreamWriter& w) { w.SetFloat(Name("_Only"), 1.0f); }, 0},
        {"multi", [&](CommandStreamWriter& w) { w.SetRenderTargetMulti({{other->GetInstanceID(), 0, -1}}, {0, 0, -1}); },
         2},
        {"single-and-clear",
         [&](CommandStreamWriter& w)
         {
             w.SetRenderTarget({other->GetInstanceID(), 0, -1});
             w.ClearTarget(ColorRGBA(1, 0, 0, 1), kGfxClearColor);
         },
         2},
    };
    for (const Case& c : cases)
    {
        RenderingCommandBuffer& buffer = MakeBuffer(c.name);
        CommandStreamWriter writer(buffer);
        c.write(writer);
        // Cleared just before the run, so bindings made by the setup or an earlier case are not
        // counted. The original target is activated only once, since each case has to leave it
        // active for the next.
        recorder.calls.clear();
        Run(buffer);
        EXPECT_EQ(CallsStarting("SetRenderTargets").size(), c.bindings) << c.name;
        EXPECT_EQ(RenderTexture::GetActive(0), original) << c.name;
    }
    // The original target is still active here and is let go before the fixture takes its textures
    // down.
    RenderTexture::SetActive(nullptr);
}

TEST_F(CommandBufferTest, ABlitFromTheActiveTargetReadsATargetSetEarlierInTheBuffer)
{
    InstallBlitCopyShader();
    RenderTexture* original = MakeRT(16, 16);
    RenderTexture* flipped = MakeRT(16, 16);
    RenderTexture* dest = MakeRT(16, 16);
    ASSERT_TRUE(flipped->Create());
    SetFlippedTexelHeight(*flipped, true);
    // The source {0, 1, -1} stands for whatever target is active when the blit executes. In the
    // first round that is the original, read from y = 0; in the second it is the flipped one, read
    // from y = 1. All textures have one size, so only the flip can change the coordinates.
    for (bool setEarlier : {false, true})
    {
        ASSERT_TRUE(RenderTexture::SetActive(original));
        RenderingCommandBuffer& buffer = MakeBuffer(setEarlier ? "set-then-blit" : "blit");
        CommandStreamWriter writer(buffer);
        if (setEarlier)
            writer.SetRenderTarget({flipped->GetInstanceID(), 0, -1});
        writer.Blit({0, 1, -1}, {dest->GetInstanceID(), 0, -1});
        recorder.calls.clear();
        Run(buffer);
        const std::vector<std::string> coordinates = CallsStarting("ImmediateTexCoordAll");
        // One blit draws a single quad, so four coordinates also mean that no second blit took
        // place.
        ASSERT_EQ(coordinates.size(), 4u);
        EXPECT_EQ(coordinates[0], RecordedCall("ImmediateTexCoordAll", {0, setEarlier ? 1.0f : 0.0f, 0}))
            << "the flipped target is read upside down";
        EXPECT_EQ(RenderTexture::GetActive(0), original);
    }
    RenderTexture::SetActive(nullptr);
}

TEST_F(CommandBufferTest, AShadowMapInRawDepthModeIsPutBackIntoCompareModeAtTheEnd)
{
    RenderTexture* shadowMap = MakeRT(16, 16);
    shadowMap->SetColorFormat(kRTFormatShadowmap);
    // Bilinear differs from the point filter used in raw depth mode, so a filter that was not put
    // back would show at the end.
    shadowMap->SetFilterMode(kTexFilterBilinear);
    ASSERT_TRUE(shadowMap->Create());
    RenderingCommandBuffer& buffer = MakeBuffer("shadows");
    CommandStreamWriter writer(buffer);
    writer.SetShadowMapSampling({shadowMap->GetInstanceID(), 0, -1}, 1);
    recorder.calls.clear();
    Run(buffer);
    // The prefix ends with a blank after the filter value, so the parameters behind it are free to
    // vary.
    const std::string point = "SetTextureParams " + std::to_string(shadowMap->GetTextureID()) + " 2 0 ";
    EXPECT_FALSE(CallsStarting(point.c_str()).empty()) << "point filtering while the buffer ran";
    // No ReleaseAfterRender was called, so the sampling mode and the filter have to be back once
    // execution ends.
    EXPECT_EQ(shadowMap->GetShadowSamplingMode(), 0);
    EXPECT_EQ(shadowMap->GetSettings().m_FilterMode, kTexFilterBilinear);
}

TEST_F(CommandBufferTest, DrawPassesRunInOrderOrAreRefusedOnce)
{
    Material* material = MakeMaterial(lit);
    struct Case
    {
        int32_t pass;
        size_t draws;
        bool refused;
    };
    // The material has two passes: -1 draws both, 1 draws the second alone and 5 is out of range.
    // Over two runs that gives 4, 2 and 0 draws.
    for (const Case& c : {Case{-1, 2, false}, Case{1, 1, false}, Case{5, 0, true}})
    {
        RenderingCommandBuffer& buffer = MakeBuffer("draws" + std::to_string(c.pass));
        CommandStreamWriter writer(buffer);
        writer.DrawProcedural(material->GetInstanceID(), c.pass, 6);
        log.clear();
        recorder.calls.clear();
        Run(buffer);
        Run(buffer);
        EXPECT_EQ(CallsStarting("DrawNullGeometry ").size(), 2 * c.draws) << c.pass;
        EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 5 in DrawProcedural"), c.refused ? 1 : 0);
        // This holds for the refused pass too: preparation takes its reference to the material
        // data whether or not the draw goes through.
        EXPECT_EQ(buffer.GetRetainedMaterialDataCount(), 2u) << "one reference per preparation until released";
        buffer.ReleaseAfterRender();
        EXPECT_EQ(buffer.GetRetainedMaterialDataCount(), 0u);
    }
    // Without a material the draw is skipped silently.
    RenderingCommandBuffer& none = MakeBuffer("no-material");
    CommandStreamWriter(none).DrawProcedural(0, -1, 6);
    recorder.calls.clear();
    log.clear();
    Run(none);
    EXPECT_TRUE(CallsStarting("DrawNullGeometry ").empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CommandBufferTest, EventListsHoldReferencesThatClearGivesBackAndDestroyDoesNot)
{
    RenderingCommandBuffer& first = MakeBuffer("first");
    RenderingCommandBuffer& properties = MakeBuffer("properties");
    CommandStreamWriter(first).SetFloat(Name("_First"), 1.0f);
    CommandStreamWriter(properties).SetFloat(Name("_Second"), 2.0f);
    properties.SetHasPropertyCommands(true);

    CommandBufferEventLists* lists = CommandBufferEventLists::Create(kLightEventCount);
    lists->Add(2, &first);
    lists->Add(2, &properties);
    lists->Add(kLightEventCount, &first); // no such event
    // One reference from the creation and one from the list of event 2. A count of 3 would mean
    // that the event just past the end had been accepted.
    EXPECT_EQ(first.GetRefCount(), 2);
    lists->ExecuteEventProperties(2, Context());
    EXPECT_FALSE(HasFloat("_First")) << "no property flag";
    EXPECT_EQ(FloatOf("_Second"), 2.0f);

    CommandBufferEventLists::Destroy(lists);
    EXPECT_EQ(first.GetRefCount(), 2) << "Destroy keeps the references";
    ThreadSharedObject::ReleaseAndDelete(&first); // the reference the destroyed lists left
    // The count of the first buffer from here: 1 after the release above, 2 once added to event 11
    // and 1 again after Clear. Lists that should give their references back have to be cleared
    // before they are destroyed.
    lists = CommandBufferEventLists::Create(kCameraEventCount);
    lists->Add(11, &first);
    lists->Clear();
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_TRUE(lists->GetList(11).empty());
    CommandBufferEventLists::Destroy(lists);
}
} // namespace
