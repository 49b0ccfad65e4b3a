/*
 * Checks with a fake queue owner that a render loop context shares ownership of the object holding
 * its node queue, and that the loop's reference to the context is the one that finally frees both.
 */
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <gtest/gtest.h>

namespace
{
struct FakeQueueOwner : ThreadSharedObject
{
    explicit FakeQueueOwner(bool* destroyed) : destroyed(destroyed), queue(kMemTempJobAlloc) {}
    ~FakeQueueOwner() override { *destroyed = true; }
    // Points at the test's flag, which outlives the owner, so the destructor's write can still be
    // read after the owner is gone.
    bool* destroyed;
    RenderNodeQueue queue;
};

TEST(RenderLoopContextTest, TheContextKeepsTheQueueOwnerAliveUntilItsLastRelease)
{
    bool ownerDestroyed = false;
    FakeQueueOwner* owner = KavelNew<FakeQueueOwner>(kMemTempJobAlloc, &ownerDestroyed);
    Camera* camera = reinterpret_cast<Camera*>(0x1000);
    RenderLoop* loop = CreateRenderLoop();
    RenderLoopContext* context = CreateRenderLoopContext(camera, *owner, owner->queue, loop);
    EXPECT_EQ(context->GetRefCount(), 1);
    // One reference is the creator's and the second is the context's, so the creator's release
    // below leaves one and the queue stays readable.
    EXPECT_EQ(owner->GetRefCount(), 2);
    EXPECT_EQ(context->m_Camera, camera);
    EXPECT_EQ(context->m_RenderNodeQueue, &owner->queue);
    EXPECT_EQ(context->m_RenderLoop, loop);
    EXPECT_EQ(loop->context, context);

    // The creator of the queue is done with it first; a job still holds the context.
    owner->ReleaseWithLabel(kMemTempJobAlloc);
    context->AddRef();
    context->ReleaseWithLabel(kMemTempJobAlloc);
    EXPECT_FALSE(ownerDestroyed);
    EXPECT_EQ(context->m_RenderNodeQueue->GetNodeCount(), 0u);
    // The camera's render ends: the loop gives back the last reference.
    ReleaseRenderLoopTemporaries(*loop);
    EXPECT_EQ(loop->context, nullptr);
    EXPECT_TRUE(ownerDestroyed);
    DeleteRenderLoop(loop);
}
} // namespace
