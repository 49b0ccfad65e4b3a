// The style getters of the loading thread resolve fonts and backgrounds only
// from objects already in memory, under the map lock, while the main thread
// destroys them.

#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/UI/IMGUI/IMGUIBindings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using TextRenderingPrivate::Font;

class IMGUILoadingThreadTest : public Texture2DFixture<FakeThreadableDevice>
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, nullptr, nullptr, nullptr);
        Texture2DFixture<FakeThreadableDevice>::SetUp();
    }
};

TEST_F(IMGUILoadingThreadTest, LoadedObjectLookupsRaceDestroysSafely)
{
    constexpr int kCount = 64;
    std::vector<InstanceID> fonts, textures;
    std::vector<Object*> objects;
    for (int i = 0; i < kCount; ++i)
    {
        Object* font = Object::Produce(Font::kClassID);
        Texture2D& texture = Make();
        made.pop_back(); // destroyed below, while the loading thread looks
        fonts.push_back(font->GetInstanceID());
        textures.push_back(texture.GetInstanceID());
        objects.push_back(font);
        objects.push_back(&texture);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    std::thread loading(
        [&]
        {
            while (!stop.load(std::memory_order_acquire))
                for (int i = 0; i < kCount; ++i)
                {
                    // No wrappers exist: every answer is null, found or not.
                    EXPECT_EQ(GetLoadedObjectWrapper(fonts[i], Font::kClassID), nullptr);
                    EXPECT_EQ(GetLoadedObjectWrapper(textures[i], Texture::kClassID), nullptr);
                    // A font is never taken for a texture.
                    EXPECT_EQ(GetLoadedObjectWrapper(fonts[i], Texture::kClassID), nullptr);
                    lookups.fetch_add(1, std::memory_order_relaxed);
                }
        });
    while (lookups.load(std::memory_order_relaxed) < kCount)
        std::this_thread::yield();
    for (Object* object : objects)
        DestroySingleObject(object);
    stop.store(true, std::memory_order_release);
    loading.join();
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(Object::FindInIDMap(fonts[i]), nullptr);
        EXPECT_EQ(GetLoadedObjectWrapper(textures[i], Texture::kClassID), nullptr);
    }
}
} // namespace
