/*
 * Runs a reader thread against a texture the main thread keeps rewriting, to show that a block
 * with an outside reference keeps its contents. A mutex-guarded queue carries each block across,
 * together with a reference that the reader gives back after scanning. The main thread closes the
 * queue and joins the reader before it looks at the results.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Texture2DThreadTest = Texture2DFixture<FakeThreadableDevice>;

// Blocks handed to the reader the way an upload hands them to the render
// thread: with a reference of their own.
class BlockQueue
{
public:
    void Push(const SharedTextureData* block)
    {
        // The reference is taken before the block becomes visible in the queue, since the reader
        // may pop and release it at once.
        block->AddRef();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Blocks.push_back(block);
        m_Ready.notify_one();
    }
    // Null once closed and drained.
    const SharedTextureData* Pop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Ready.wait(lock, [&] { return !m_Blocks.empty() || m_Closed; });
        // Tests for emptiness rather than m_Closed, so blocks pushed before Close() are still
        // delivered.
        if (m_Blocks.empty())
            return nullptr;
        const SharedTextureData* block = m_Blocks.front();
        m_Blocks.pop_front();
        return block;
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Closed = true;
        m_Ready.notify_one();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<const SharedTextureData*> m_Blocks;
    bool m_Closed = false;
};
} // namespace

TEST_F(Texture2DThreadTest, HeldBlocksNeverChangeWhileTheMainThreadWrites)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, kTexture2DMipMaps, 1, -1, 0));
    BlockQueue queue;
    int torn = 0;
    std::thread reader([&] {
        while (const SharedTextureData* block = queue.Pop())
        {
            // Every write below makes level 0 one colour: a held block that
            // is not uniform was written while it was read.
            const uint8_t* bytes = block->GetData();
            // Compares each byte with the same channel of the first pixel: byte 6 against byte 2,
            // for example.
            for (int i = 0; i < 16 * 16 * 4; ++i)
                if (bytes[i] != bytes[i & 3])
                {
                    ++torn;
                    break;
                }
            SharedTextureData::Release(block);
        }
    });

    std::vector<ColorRGBA32> level(16 * 16);
    std::vector<ColorRGBA> colors(16 * 16);
    for (int i = 0; i < 60; ++i)
    {
        const uint8_t v = static_cast<uint8_t>(i * 4);
        std::fill(level.begin(), level.end(), ColorRGBA32(v, v, v, v));
        ASSERT_TRUE(texture.SetPixels32(0, level.data(), 256));
        queue.Push(texture.GetTextureData());
        // Red is one step above the grey just written (v = 40 gives 41/255), so this write really
        // changes the pixels.
        std::fill(colors.begin(), colors.end(), ColorRGBA(v / 255.0f + 1.0f / 255.0f, 0, 0, 1));
        texture.SetPixels(0, 0, 16, 16, 256, colors.data(), 0, 0);
        queue.Push(texture.GetTextureData());
        texture.RebuildMipMap();
        queue.Push(texture.GetTextureData());
    }
    // Without the close, the reader would wait forever on an empty queue and join() would hang.
    queue.Close();
    reader.join();
    EXPECT_EQ(torn, 0);
    // With the queue's references all released, one is left on the current block.
    EXPECT_EQ(texture.GetTextureData()->GetRefCount(), 1);
}
