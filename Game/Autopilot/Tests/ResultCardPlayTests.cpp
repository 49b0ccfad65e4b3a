// The result card's share on the player with the OpenGL ES device: the card
// asks for a screenshot, the present captures it and the engine's writer
// thread stores it under a side name and renames it; the card polls for the
// file each frame, shares it once it is there, and the shell decodes the
// whole picture.
#include "Classes/GamePlugins.h"
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Core/PlatformServices.h"
#include "Game/Saves/SlotViews.h"
#include "Platform/System/ModalViews.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Player/PlayerLoop.h"
#include "ScriptAPI/Core/GameObject.h"
#include "TestSupport/FreshProcess.h"

#include <string>

namespace
{
constexpr int kCardSide = 32;

class ResultCardPlay : public FramePlay
{
};
} // namespace

TEST_F(ResultCardPlay, TheCardSharesTheScreenshotTheWriterThreadStored)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartOnGLES(player, kCardSide, "2024-05-14"));
            auto* holder = kvapi::NewObject<KavelEngine::GameObject>();
            holder->ctor(srt::StringNew("Result Card"));
            ASSERT_NE(holder->AddComponent<kvgame::ShareSheet>(), nullptr);
            kvapi::Ref<kvgame::ResultCard> card = holder->AddComponent<kvgame::ResultCard>();
            ASSERT_NE(card, nullptr);
            ASSERT_NE(card->shareSheet, nullptr);
            card->Share();
            // The shell's present captures a pending screenshot after each frame.
            for (int frame = 0; frame < 200 && LastNativeShare() == nullptr; ++frame)
            {
                ++GamePlay::PlayFrames();
                PlayerLoop(true);
                KavelCaptureScreenshot();
            }
            ASSERT_NE(LastNativeShare(), nullptr);
            ASSERT_NE(LastNativeShare()->ShareSheet(), nullptr);
            int images = 0;
            for (const sys::ActivityItem& item : LastNativeShare()->ShareSheet()->Items())
                if (item.kind == sys::ActivityItem::Kind::Image)
                {
                    ++images;
                    ASSERT_NE(item.image, nullptr);
                    EXPECT_EQ(item.image->width, kCardSide);
                    EXPECT_EQ(item.image->height, kCardSide);
                }
            EXPECT_EQ(images, 1);
            StopOnGLES(player);
        },
        [this] { TearDown(); });
}
