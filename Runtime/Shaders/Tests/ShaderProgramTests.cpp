/*
 * Checks how a shader program picks, caches, rejects and drops keyword variants on a test device
 * whose GPU programs are plain records. A typical test adds variants, looks one up by requested
 * keywords and compares the returned variant, the matched keys and the status. Lookup makes a
 * missing GPU program on demand, so the device's creation counter shows when a cached answer was
 * used. The current device is global state: it must be set while programs create or destroy
 * variants, and cleared before the device object dies. Smaller tests cover the key hash, the lock
 * word and the shadow flag.
 */
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

using Shadeform::Program;
using Shadeform::SubProgram;

namespace
{
// Small indices that all fall into the first 64-bit word of a keyword set; cases that need the
// second word use 100.
constexpr int A = 0, B = 1, C = 2;

struct ShaderProgramTest : ::testing::Test
{
    // A fixture member outlives the test body, so programs released or going out of scope there
    // can still destroy their variants through it.
    VariantTestDevice device;

    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override { SetGfxDevice(nullptr); }

    // A program of variants, each keyword set in order.
    Program* MakeProgram(std::initializer_list<ShaderKeywordSet> variants)
    {
        Program* program = new Program(static_cast<int32_t>(variants.size()), 1);
        for (const ShaderKeywordSet& keys : variants)
            program->AddSubProgram(MakeVariant(keys));
        return program;
    }
    // Call this while the device that should destroy the variants is still current, because the
    // program hands them to it.
    static void Release(Program* program) { ThreadSharedObject::ReleaseAndDelete(program); }
};
} // namespace

TEST_F(ShaderProgramTest, BestMatch)
{
    struct Case
    {
        std::vector<ShaderKeywordSet> variants;
        ShaderKeywordSet requested;
        int expected;
    };
    // The scores in these rows add 1 for a keyword shared with the request and subtract 16 for one
    // the request lacks. For {A, C}, variant {A, B} gets 1 - 16 = -15 and {A} gets 1, so index 1
    // wins. The unmatched C costs nothing.
    const Case cases[] = {
        {{Keys({}), Keys({A})}, Keys({A}), 1},            // 1 over 0
        {{Keys({}), Keys({A})}, Keys({}), 0},             // 0 over -16
        {{Keys({}), Keys({A})}, Keys({B}), 0},            // 0 over -16
        {{Keys({A, B}), Keys({A})}, Keys({A, C}), 1},     // 1 over 1 - 16
        {{Keys({A}), Keys({B})}, Keys({A, B}), 0},        // equal scores: the earlier
        {{Keys({A}), Keys({A})}, Keys({A}), 0},           // the same keys twice
        {{Keys({A}), Keys({A, 100})}, Keys({A, 100}), 1}, // the second word counts
    };
    for (const Case& c : cases)
    {
        Program* program = new Program(2, 1);
        for (const ShaderKeywordSet& keys : c.variants)
            program->AddSubProgram(MakeVariant(keys));
        EXPECT_EQ(program->FindBestVariant(c.requested), c.expected);
        ShaderKeywordSet matched;
        Shadeform::SubProgramStatus status;
        // Unlike the index search above, this also needs a GPU program. The default code "s" makes
        // it a supported one, so the best match is returned as found.
        SubProgram* found = program->FindSubProgram(c.requested, matched, status);
        EXPECT_EQ(found, program->GetVariant(c.expected));
        EXPECT_EQ(matched, c.variants[c.expected]);
        EXPECT_EQ(status, Shadeform::kSubProgramFound);
        Release(program);
    }
    Program empty(0, 1);
    EXPECT_EQ(empty.FindBestVariant(Keys({A})), -1);
    ShaderKeywordSet matched;
    Shadeform::SubProgramStatus status;
    // With nothing to match, the matched keys come back equal to the request, so a caller can
    // still read them after a null result.
    EXPECT_EQ(empty.FindSubProgram(Keys({A}), matched, status), nullptr); // index -1, no variants
    EXPECT_EQ(matched, Keys({A}));
}

TEST_F(ShaderProgramTest, UnsupportedVariantsAreRetriedAndAvoided)
{
    // Neither variant has a GPU program yet, so the program can't know at this point that the
    // second one is unsupported, and it keeps both.
    Program* program = new Program(2, 1);
    program->AddSubProgram(MakeVariant(Keys({})));
    program->AddSubProgram(MakeVariant(Keys({A}), "u")); // its program will not run
    ShaderKeywordSet matched;
    Shadeform::SubProgramStatus status;

    // The best match is {A} with score 1. Creating its GPU program shows that it is unsupported,
    // yet this first lookup still returns it, with a status that says so.
    SubProgram* first = program->FindSubProgram(Keys({A}), matched, status);
    EXPECT_EQ(first, program->GetVariant(1));
    EXPECT_EQ(status, Shadeform::kSubProgramUnsupported);
    EXPECT_EQ(matched, Keys({A}));
    // The reference is read between lock and unlock, since the list may change once the lock is
    // given back.
    const dynamic_array<ShaderKeywordSet>& unsupported = program->LockUnsupportedKeys();
    EXPECT_EQ(unsupported.size(), 1u); // the request and the match are one set here
    program->UnlockUnsupportedKeys();

    // Not cached: the next lookup scans again and skips the unsupported variant.
    SubProgram* second = program->FindSubProgram(Keys({A}), matched, status);
    // With {A} skipped, the variant without keywords wins with score 0, and the matched keys
    // shrink to the empty set.
    EXPECT_EQ(second, program->GetVariant(0));
    EXPECT_EQ(status, Shadeform::kSubProgramFound);
    EXPECT_EQ(matched, Keys({}));
    // Taken after both variants got their GPU programs, so a further lookup that creates anything
    // would change the count.
    const int created = device.created;
    EXPECT_EQ(program->FindSubProgram(Keys({A}), matched, status), second); // now from the cache
    EXPECT_EQ(device.created, created);
    EXPECT_EQ(matched, Keys({}));
    Release(program);
}

TEST_F(ShaderProgramTest, VariantsRejectedAtLoad)
{
    // A variant whose program already exists and cannot run is not kept.
    SubProgram* variant = MakeVariant(Keys({A}), "u");
    // Creating the GPU program before the variant is added is what lets the program see the
    // failure and reject it. Without this call the variant would be kept until a lookup tried it.
    variant->EnsureGpuProgram();
    Program program(1, 1);
    program.AddSubProgram(variant);
    EXPECT_FALSE(program.HasVariants());
    EXPECT_EQ(program.GetVariantCount(), 0);
    EXPECT_EQ(program.LockUnsupportedKeys().size(), 1u);
    program.UnlockUnsupportedKeys();

    // On a device that renders nothing every variant is kept.
    SetGfxDevice(nullptr);
    VariantTestDevice nullDevice(kGfxRendererNull);
    SetGfxDevice(&nullDevice);
    SubProgram* kept = MakeVariant(Keys({A}), "u");
    kept->EnsureGpuProgram();
    // Made on the heap so that it can be released while the second device is still current.
    Program* renderingNothing = new Program(1, 1);
    renderingNothing->AddSubProgram(kept);
    EXPECT_TRUE(renderingNothing->HasVariants());
    ShaderKeywordSet matched;
    Shadeform::SubProgramStatus status;
    // The variant's code starts with 'u', as above, but on this renderer the lookup reports it as
    // found.
    EXPECT_EQ(renderingNothing->FindSubProgram(Keys({A}), matched, status), kept);
    EXPECT_EQ(status, Shadeform::kSubProgramFound);
    Release(renderingNothing);
    // The fixture's device comes back before the second one goes out of scope, and the local
    // program above is destroyed after that.
    SetGfxDevice(&device);
}

TEST_F(ShaderProgramTest, RemovalForgetsCachedAnswers)
{
    Program* program = MakeProgram({Keys({}), Keys({A}), Keys({B})});
    ShaderKeywordSet matched;
    Shadeform::SubProgramStatus status;
    // Puts the answer for {A} into the cache, so that the removal below has something to forget.
    EXPECT_EQ(program->FindSubProgram(Keys({A}), matched, status)->GetKeywords(), Keys({A}));

    dynamic_array<ShaderKeywordSet> removed;
    removed.push_back(Keys({A}));
    EXPECT_TRUE(program->HasVariantsWithKeys(removed));
    program->RemoveVariantsWithKeys(removed);
    EXPECT_EQ(device.destroyedVariants, 1);
    EXPECT_FALSE(program->HasVariantsWithKeys(removed));
    EXPECT_EQ(program->GetVariantCount(), 2);
    // Removal fills the gap with the last variant instead of shifting the rest, so indices held
    // across a removal may name another variant.
    EXPECT_EQ(program->GetVariant(1)->GetKeywords(), Keys({B})); // the last took the removed one's place
    // A cached answer would point to the deleted variant here. A fresh scan gives {} the score 0
    // and {B} the score -16, so {} wins.
    EXPECT_EQ(program->FindSubProgram(Keys({A}), matched, status)->GetKeywords(), Keys({}));
    Release(program);
    // One variant went in the removal and the remaining two go with the program, which makes
    // three.
    EXPECT_EQ(device.destroyedVariants, 3); // the program destroys its variants through the device
}

// Answers are kept per thread between lookups; a program made in a destroyed
// one's memory starts without them.
TEST_F(ShaderProgramTest, AProgramInAnEarlierProgramsMemoryHasNoAnswersYet)
{
    // Placement new puts both programs at the same address, so a cache that told programs apart by
    // address alone would return the first one's answer for the second.
    alignas(Program) unsigned char storage[sizeof(Program)];
    ShaderKeywordSet matched;
    Shadeform::SubProgramStatus status;
    Program* first = new (storage) Program(2, 1);
    first->AddSubProgram(MakeVariant(Keys({})));
    first->AddSubProgram(MakeVariant(Keys({A})));
    // The first round fills the cache and the second reads from it, so a remembered answer surely
    // exists when the program is destroyed.
    for (int lookup = 0; lookup < 2; ++lookup)
        EXPECT_EQ(first->FindSubProgram(Keys({A}), matched, status), first->GetVariant(1));
    // Made first, so that it cannot take the memory of the variants freed next.
    SubProgram* other = MakeVariant(Keys({B}));
    first->~Program();

    Program* second = new (storage) Program(1, 1);
    second->AddSubProgram(other);
    // {B} scores -16 for the request {A} but is the sole variant, so it wins. A leftover answer
    // would be the freed {A} variant.
    EXPECT_EQ(second->FindSubProgram(Keys({A}), matched, status), second->GetVariant(0));
    EXPECT_EQ(matched, Keys({B}));
    // The storage is a local array, so the destructor is called by hand and nothing is deleted.
    second->~Program();
}

TEST_F(ShaderProgramTest, GpuProgramIsCreatedOnceAndTakesTheOutputs)
{
    dynamic_array<int32_t> passProperties;
    passProperties.push_back(4);
    // The test device reads 's' as supported and reports the digits as property ids 7, 2 and 4, in
    // that order.
    SubProgram* variant = MakeVariant(Keys({A}), "s724");
    variant->SetProgramPropertyList(&passProperties);
    variant->EnsureGpuProgram();
    // The second call finds the GPU program in place, so the creation count stays at 1.
    variant->EnsureGpuProgram();
    EXPECT_EQ(device.created, 1);
    ASSERT_NE(variant->GetGpuProgram(), nullptr);
    EXPECT_EQ(device.lastName, "Test");
    // The ids are merged into the pass's list in ascending order, and the 4 that was already there
    // is not repeated: {4} plus 7, 2, 4 gives {2, 4, 7}.
    EXPECT_EQ(std::vector<int32_t>(passProperties.begin(), passProperties.end()), (std::vector<int32_t>{2, 4, 7}));
    EXPECT_EQ(variant->GetChannelBindings().channelForInput[0], 3);
    EXPECT_EQ(variant->GetCodeSize(), 0u); // released once the program exists
    EXPECT_TRUE(variant->GetName().empty());
    delete variant;

    // An unsupported program is stored but not named.
    SubProgram* unsupported = MakeVariant(Keys({}), "u");
    device.lastName.clear();
    unsupported->EnsureGpuProgram();
    EXPECT_TRUE(device.lastName.empty());
    // The code is released even though the GPU program can't run, so a later attempt has no code
    // left to build from.
    EXPECT_EQ(unsupported->GetCodeSize(), 0u);
    delete unsupported;
}

TEST(ShaderProgramKeys, HashUsesTheFirstWord)
{
    struct Case
    {
        ShaderKeywordSet keys;
        uint64_t hash;
    };
    // The last two rows share a hash because keywords 64 and 127 lie beyond the first word. Equal
    // hashes therefore don't prove equal keys, and the sets themselves must be compared.
    const Case cases[] = {
        {Keys({}), 0x18069D16A1ull},
        {Keys({0}), 0x18069F26C2ull},
        {Keys({5}), 0x1806DF1281ull},
        {Keys({5, 64, 127}), 0x1806DF1281ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shadeform::HashShaderKeywordSet(c.keys), c.hash);
}

TEST(ShaderProgramKeys, SpinLockWordValues)
{
    ReadWriteSpinLock lock;
    EXPECT_EQ(lock.GetValue(), 0);
    lock.ReadLock();
    lock.ReadLock();
    // Readers raise the value by one apiece, so a positive value is the number of readers inside.
    EXPECT_EQ(lock.GetValue(), 2);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetValue(), 0);
    lock.WriteLock();
    EXPECT_EQ(lock.GetValue(), ReadWriteSpinLock::kWriteLocked);
    // A writer makes the value negative, which sets it apart from any reader count.
    EXPECT_EQ(lock.GetValue(), -15);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetValue(), 0);
    {
        // The guards unlock at the end of their scope, which the checks after the closing braces
        // rely on.
        ReadWriteSpinLock::AutoWrite write(lock);
        EXPECT_EQ(lock.GetValue(), -15);
    }
    EXPECT_EQ(lock.GetValue(), 0);
    {
        ReadWriteSpinLock::AutoRead read(lock);
        EXPECT_EQ(lock.GetValue(), 1);
    }
    EXPECT_EQ(lock.GetValue(), 0);
}

TEST_F(ShaderProgramTest, ShadowVariantsFlag)
{
    Program* shadows = MakeProgram({Keys({}), Keys({6})});
    // The flag is worked out by this call from the variants present, so it has to follow the
    // adding of variants.
    shadows->UpdateShadowVariantsFlag();
    EXPECT_TRUE(shadows->HasShadowVariants());
    // Keywords 4 and 8 lie on either side of 6 and must not set the flag.
    Program* plain = MakeProgram({Keys({4}), Keys({8})});
    plain->UpdateShadowVariantsFlag();
    EXPECT_FALSE(plain->HasShadowVariants());
    Release(shadows);
    Release(plain);
}
