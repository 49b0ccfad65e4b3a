// The player's first frames on the default data: what the data tool writes
// for the picture loads as written, every frame is presented, and the frame
// at a fixed count matches the golden image, read back in this process and
// written by the player process's -kavel-screenshot option; the process's
// -kavel-png-folder option writes every frame.
#include "Platform/System/Device.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/PlayerProcess.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// The frame the golden shows, and its name under the suite's Golden folder.
constexpr int kGoldenFrame = 4;
constexpr char kGoldenName[] = "PlayerDefaultData";
const char* const kScreenArguments[] = {"-kavel-screen", "128x128"};
constexpr int kScreenSide = 128;

// The data kavel-make-data writes.
tools::DataFolderOptions DefaultPlayerData()
{
    tools::DataFolderOptions options;
    options.spriteScene = true;
    return options;
}

template <class T> T* FindNamed(int32_t classID, const char* name)
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(classID, objects);
    for (Object* object : objects)
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    return nullptr;
}

// The display shows no alpha, and the screenshot file keeps none: frames are
// compared by their colour alone.
gfxtest::RGBAImage OpaqueTopDown(const ImageReference& bottomUp)
{
    gfxtest::RGBAImage image = gfxtest::FromBottomUpRows(bottomUp.GetImageData(), bottomUp.GetWidth(),
                                                         bottomUp.GetHeight(), size_t(bottomUp.GetRowBytes()));
    for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4)
        image.pixels[alpha] = 255;
    return image;
}

class PlayerFrameTest : public SandboxFixture
{
protected:
    void WriteData()
    {
        m_Data = m_Bundle + "/Data";
        std::string error;
        ASSERT_TRUE(tools::WriteDataFolder(m_Data, DefaultPlayerData(), error)) << error;
    }

    // Runs the player process on the data with the given options after its
    // bundle and sandbox, and expects it to exit with 0.
    void RunPlayerProcess(const std::vector<const char*>& options)
    {
        const std::string log = m_Root + "/player.log";
        const std::string sandbox = ProcessSandbox();
        std::vector<const char*> arguments = {KAVEL_PLAYER_PROGRAM, "-kavel-bundle", m_Bundle.c_str(), "-kavel-sandbox",
                                              sandbox.c_str()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(nullptr);
        std::string error;
        const pid_t pid =
            StartPlayerProcess(arguments, log, {"LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"}, error);
        ASSERT_NE(pid, -1) << error;
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ", log in " << log;
    }

    // The sandbox the player process gets.
    std::string ProcessSandbox() const { return m_Root + "/process-sandbox"; }

    std::string m_Data;
};
} // namespace

// The picture's assets, renderer and camera come out of the files as the
// tool wrote them: the texture's pixels and sampling, the sprite's rectangle
// on that texture with its coordinates computed at load, the renderer showing
// the sprite with the sprites' default material, the camera's projection and
// clear.
TEST_F(PlayerFrameTest, TheDefaultDataLoadsItsTextureSpriteRendererAndCamera)
{
    WriteData();
    PlayerOnGLES player;
    ASSERT_NO_FATAL_FAILURE(player.Start(m_Data, m_Bundle));

    const Texture2D* texture = FindNamed<Texture2D>(Texture2D::kClassID, "Pattern");
    ASSERT_NE(texture, nullptr);
    constexpr int n = tools::kSpriteSceneTextureSize;
    EXPECT_EQ(texture->GetDataWidth(), n);
    EXPECT_EQ(texture->GetDataHeight(), n);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterNearest);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_TRUE(texture->IsReadable());
    std::vector<ColorRGBA32> pixels(n * n);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), n * n));
    const std::vector<uint8_t> expected = tools::SpriteSceneTexturePixels();
    ASSERT_EQ(expected.size(), pixels.size() * 4);
    EXPECT_EQ(std::memcmp(pixels.data(), expected.data(), expected.size()), 0);

    const Sprite* sprite = FindNamed<Sprite>(Sprite::kClassID, "Pattern");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetRenderData().texture.GetInstanceID(), texture->GetInstanceID());
    const Rectf& rect = sprite->GetRect();
    EXPECT_EQ((std::vector<float>{rect.x, rect.y, rect.width, rect.height}), (std::vector<float>{0, 0, n, n}));
    EXPECT_FALSE(sprite->GetRenderData().IsUVRefreshPending());
    // Top left, top right, bottom left, bottom right: one unit, centred.
    const struct
    {
        float x, y, u, v;
    } corners[] = {{-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}, {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}};
    const SharedSpriteRenderData& geometry = sprite->GetRenderData().GetSharedData();
    ASSERT_EQ(geometry.vertices.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(geometry.vertices[i].pos.x, corners[i].x);
        EXPECT_FLOAT_EQ(geometry.vertices[i].pos.y, corners[i].y);
        EXPECT_FLOAT_EQ(geometry.vertices[i].uv.x, corners[i].u);
        EXPECT_FLOAT_EQ(geometry.vertices[i].uv.y, corners[i].v);
    }

    dynamic_array<Object*> renderers;
    Object::FindObjectsOfType(SpriteRenderer::kClassID, renderers);
    ASSERT_EQ(renderers.size(), 1u);
    const SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(renderers[0]);
    EXPECT_STREQ(renderer.GetGameObject().GetName(), "Sprite");
    EXPECT_EQ(renderer.GetSprite(), sprite);
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    const Material* material = PPtr<Material>(renderer.GetMaterial(0));
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Sprite Material");

    dynamic_array<Object*> cameras;
    Object::FindObjectsOfType(Camera::kClassID, cameras);
    ASSERT_EQ(cameras.size(), 1u);
    const Camera& camera = *static_cast<Camera*>(cameras[0]);
    EXPECT_TRUE(camera.GetOrthographic());
    EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), 1);
    EXPECT_EQ(camera.GetClearFlags(), 2u);
    const ColorRGBA& clear = camera.GetBackgroundColor();
    EXPECT_EQ((std::vector<float>{clear.r, clear.g, clear.b, clear.a}),
              std::vector<float>(std::begin(tools::kSpriteSceneClearColor), std::end(tools::kSpriteSceneClearColor)));
}

// At 128 x 128 (the -kavel-screen option) every frame is presented, and the
// frame read back through the device after the fixed count is the golden.
TEST_F(PlayerFrameTest, TheFrameReadBackInProcessMatchesTheGolden)
{
    WriteData();
    sys::DriverOptions options;
    std::string error;
    const char* const arguments[] = {"kavel", kScreenArguments[0], kScreenArguments[1]};
    ASSERT_TRUE(sys::ParseDriverOptions(3, arguments, options, error)) << error;
    PlayerOnGLES player;
    sys::Device::Current().Configure(options.device);
    // As in the player program: cameras on the display take the screen's size.
    InstallScreenManagerIPhone();
    ASSERT_NO_FATAL_FAILURE(player.Start(m_Data, m_Bundle));
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    // The shell reports the screen once the main view is there.
    KavelOrientationChanged(kScreenSide, kScreenSide, 1);

    sys::ClearPresentedFrames();
    for (int frame = 1; frame <= kGoldenFrame; ++frame)
    {
        PlayerLoop(true);
        EXPECT_EQ(sys::PresentedFrameCount(), frame);
    }
    Image frame(kScreenSide, kScreenSide, kTexFormatRGBA32);
    ASSERT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, kScreenSide, kScreenSide, 0, 0));
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PLAYER_GOLDEN_FOLDER, OpaqueTopDown(frame), kGoldenName));
    player.Stop();
    // Quitting releases the shared error placeholder: the next start-up in
    // this process installs its own.
    EXPECT_EQ(Shader::GetErrorRuntimeShader(), nullptr);
    SetScreenManagerFactory(nullptr);
    sys::ClearPresentedFrames();
}

// The player process writes the same frame with -kavel-screenshot.
TEST_F(PlayerFrameTest, TheScreenshotOptionWritesTheGoldenFrame)
{
    WriteData();
    const std::string frames = std::to_string(kGoldenFrame + 2);
    const std::string shot = std::to_string(kGoldenFrame);
    ASSERT_NO_FATAL_FAILURE(RunPlayerProcess({"-kavel-frames", frames.c_str(), kScreenArguments[0], kScreenArguments[1],
                                              "-kavel-screenshot", shot.c_str(), "frame.png"}));

    std::string error;
    gfxtest::RGBAImage written;
    ASSERT_TRUE(gfxtest::ReadPngImage(ProcessSandbox() + "/Documents/frame.png", written, error)) << error;
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PLAYER_GOLDEN_FOLDER, written, kGoldenName));
}

// On the default screen, -kavel-png-folder writes every presented frame, each
// of the screen's size, and -kavel-frames stops after the third.
TEST_F(PlayerFrameTest, ThePngFolderOptionWritesEveryFrameAtTheScreenSize)
{
    WriteData();
    const std::string folder = m_Root + "/frames";
    ASSERT_NO_FATAL_FAILURE(RunPlayerProcess({"-kavel-frames", "3", "-kavel-png-folder", folder.c_str()}));

    const sys::DeviceSettings screen;
    std::vector<std::string> written;
    std::error_code failure;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, failure))
        written.push_back(entry.path().filename().string());
    ASSERT_FALSE(failure) << failure.message();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}));
    for (const std::string& name : written)
    {
        gfxtest::RGBAImage frame;
        std::string error;
        ASSERT_TRUE(gfxtest::ReadPngImage(folder + "/" + name, frame, error)) << error;
        EXPECT_EQ(frame.width, screen.screenWidth) << name;
        EXPECT_EQ(frame.height, screen.screenHeight) << name;
    }
}
