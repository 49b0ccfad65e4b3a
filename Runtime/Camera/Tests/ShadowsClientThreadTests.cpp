// The spot light's shadow drawn behind the threaded device client, whose
// render thread replays the commands on the GL device (Mesa) while the
// shadow map's caster commands are recorded on the job workers, reads back
// byte for byte the frame that the directly driven device gives.

#include "Runtime/Camera/Tests/ShadowsGLESFixture.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
class ShadowsClientGLES : public ShadowsGLES
{
protected:
    ShadowsClientGLES() { startInTest = true; }

    // The scene rendered on the current device; the frame read back.
    gfxtest::RGBAImage RenderSpotFrame(const char* what)
    {
        MakeSpotScene();
        RenderCamera(kRenderingPathForward);
        ExpectSpotShadow(what);
        EXPECT_TRUE(RenderTexture::SetActive(target));
        return ReadActiveFrame(kDeferredCameraSize);
    }
};
} // namespace

TEST_F(ShadowsClientGLES, TheThreadedClientReadsBackTheDirectDevicesFrame)
{
    const std::string folder = gfxtest::TestOutputFolder();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/ShadowsClientGLES-client.png";
    std::remove(path.c_str());
    // The client in a process of its own; its frame comes back as a file.
    ExpectInFreshProcess(
        [this, &path]
        {
            CreateJobSystem();
            EXPECT_GT(GetJobWorkerCount(), 0);
            threadedClient = true;
            Start();
            if (client == nullptr)
                return;
            const gfxtest::RGBAImage frame = RenderSpotFrame("client");
            std::string error;
            EXPECT_TRUE(gfxtest::WritePngImage(path, frame, error)) << error;
        },
        [this]
        {
            TearDown();
            DestroyJobSystem();
        });

    Start();
    ASSERT_FALSE(HasFatalFailure());
    const gfxtest::RGBAImage direct = RenderSpotFrame("direct");
    gfxtest::RGBAImage threaded;
    std::string error;
    ASSERT_TRUE(gfxtest::ReadPngImage(path, threaded, error)) << error;
    EXPECT_TRUE(gfxtest::ImagesEqual(threaded, direct));
}
