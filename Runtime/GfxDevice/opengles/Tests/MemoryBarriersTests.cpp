// Barrier bookkeeping against a recording GL table: a write is ordered
// before a read only once, and pending uses are flushed by mask.

#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

namespace
{
class MemoryBarriers : public RecordedGLTest
{
protected:
    std::vector<std::string> Barriers() { return glrec::Calls("glMemoryBarrier"); }
    MemoryBarriersGLES barriers;
};

std::string Barrier(uint32_t bits)
{
    return glrec::Call("glMemoryBarrier", bits);
}
} // namespace

TEST_F(MemoryBarriers, AWriteNeedsOneBarrierPerKindUntilTheNextWrite)
{
    barriers.RequireBarrier(api, 0, kGLBarrierShaderStorage);
    EXPECT_TRUE(Barriers().empty()) << "never written: no barrier";

    const uint64_t written = barriers.GetWriteStamp();
    barriers.RequireBarrier(api, written, kGLBarrierShaderStorage);
    barriers.RequireBarrier(api, written, kGLBarrierShaderStorage);
    barriers.RequireBarrier(api, written, kGLBarrierCommand);
    EXPECT_EQ(Barriers(),
              (std::vector<std::string>{Barrier(GL_SHADER_STORAGE_BARRIER_BIT), Barrier(GL_COMMAND_BARRIER_BIT)}));

    // Written again after those barriers: needed again.
    calls().clear();
    barriers.RequireBarrier(api, barriers.GetWriteStamp(), kGLBarrierShaderStorage);
    EXPECT_EQ(Barriers(), (std::vector<std::string>{Barrier(GL_SHADER_STORAGE_BARRIER_BIT)}));
}

TEST_F(MemoryBarriers, PendingUsesFlushTogetherWithinTheMask)
{
    const uint64_t written = barriers.GetWriteStamp();
    barriers.AddPendingUse(written, kGLBarrierTextureFetch);
    barriers.AddPendingUse(written, kGLBarrierCommand);
    barriers.AddPendingUse(written, kGLBarrierShaderImageAccess);
    EXPECT_TRUE(Barriers().empty());

    // A draw's flush leaves the command bit for an indirect draw.
    barriers.FlushPending(api);
    EXPECT_EQ(Barriers(),
              (std::vector<std::string>{Barrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT)}));
    EXPECT_EQ(barriers.GetPendingBits(), static_cast<uint32_t>(GL_COMMAND_BARRIER_BIT));

    calls().clear();
    barriers.SetFlushMask(kGLIndirectDrawBarrierMask);
    barriers.FlushPending(api);
    EXPECT_EQ(Barriers(), (std::vector<std::string>{Barrier(GL_COMMAND_BARRIER_BIT)}));
    EXPECT_EQ(barriers.GetPendingBits(), 0u);

    // Those barriers cover the old write; nothing is pending and a flush is silent.
    calls().clear();
    barriers.AddPendingUse(written, kGLBarrierTextureFetch);
    barriers.FlushPending(api);
    EXPECT_TRUE(Barriers().empty());

    // A dispatch's mask has no element-array bit: it stays pending.
    barriers.AddPendingUse(barriers.GetWriteStamp(), kGLBarrierElementArray);
    barriers.SetFlushMask(kGLDispatchBarrierMask);
    barriers.FlushPending(api);
    EXPECT_TRUE(Barriers().empty());
    EXPECT_EQ(barriers.GetPendingBits(), static_cast<uint32_t>(GL_ELEMENT_ARRAY_BARRIER_BIT));
    barriers.FlushPending(api);
    EXPECT_EQ(Barriers(), (std::vector<std::string>{Barrier(GL_ELEMENT_ARRAY_BARRIER_BIT)}));
}
