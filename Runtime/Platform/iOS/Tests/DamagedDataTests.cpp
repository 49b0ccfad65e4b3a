// The player process on damaged copies of the data the tools write: whatever
// the damage, the player ends by itself (a clean exit, never a signal) and in
// time. The picture (texture, sprite, camera, sprite renderer) is damaged on
// the GLES device, where it is drawn.
#include "Runtime/Platform/iOS/Tests/PlayerProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Long enough for a sanitizer build on a busy machine; a player that takes
// longer than this for a few frames hangs.
constexpr int kHangSeconds = 120;

class DamagedDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/kavel-damaged-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_Root = name;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    // One player run on its own data folder.
    struct Run
    {
        std::string folder;
        std::string what; // which damage, for the failure message
        pid_t pid = -1;
        timespec started{};
        int status = 0;
        bool hung = false;
    };

    // Writes the files under <folder>/Kavel.app/Data.
    static void WriteData(const std::string& folder, const std::vector<tools::DataFile>& files)
    {
        for (const tools::DataFile& file : files)
        {
            const fs::path path = fs::path(folder) / "Kavel.app" / "Data" / file.path;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(file.bytes.data()),
                       static_cast<std::streamsize>(file.bytes.size()));
        }
        fs::create_directories(fs::path(folder) / "sandbox");
    }

    // Without a device (batch mode) or drawing on GLES (Mesa's software
    // rasteriser) at a small screen size.
    enum class Device
    {
        kNone,
        kGLES
    };

    static void Start(Run& run, int frames, Device device)
    {
        const std::string bundle = run.folder + "/Kavel.app";
        const std::string sandbox = run.folder + "/sandbox";
        const std::string log = run.folder + "/player.log";
        const std::string frameCount = std::to_string(frames);
        std::vector<const char*> arguments = {KAVEL_PLAYER_PROGRAM, "-kavel-bundle", bundle.c_str(),
                                              "-kavel-sandbox",     sandbox.c_str(), "-kavel-frames",
                                              frameCount.c_str()};
        if (device == Device::kNone)
            arguments.push_back("-batchmode");
        else
            arguments.insert(arguments.end(), {"-kavel-screen", "32x32"});
        arguments.push_back(nullptr);
        // Sanitizer reports end the child by a signal, so they count as
        // failures; leak checking at exit is left out for time.
        std::string error;
        run.pid = StartPlayerProcess(arguments, log,
                                     {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                      "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1",
                                      "LIBGL_ALWAYS_SOFTWARE=1"},
                                     error);
        ASSERT_NE(run.pid, -1) << error;
        clock_gettime(CLOCK_MONOTONIC, &run.started);
    }

    // True once the run has ended (or been ended as hung).
    static bool Poll(Run& run)
    {
        const pid_t done = waitpid(run.pid, &run.status, WNOHANG);
        if (done == run.pid)
            return true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - run.started.tv_sec < kHangSeconds)
            return false;
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &run.status, 0);
        run.hung = true;
        return true;
    }

    // Runs every folder, a few at a time, and checks how each run ended.
    // Returns the runs' logs.
    std::vector<std::string> PlayAll(std::vector<Run>& runs, int frames, bool expectCleanExit,
                                     Device device = Device::kNone)
    {
        const size_t parallel = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        std::deque<Run*> waiting;
        for (Run& run : runs)
            waiting.push_back(&run);
        std::vector<Run*> active;
        while (!waiting.empty() || !active.empty())
        {
            while (!waiting.empty() && active.size() < parallel)
            {
                Start(*waiting.front(), frames, device);
                active.push_back(waiting.front());
                waiting.pop_front();
            }
            active.erase(std::remove_if(active.begin(), active.end(), [](Run* run) { return Poll(*run); }),
                         active.end());
            usleep(2000);
        }
        std::vector<std::string> logs;
        for (const Run& run : runs)
        {
            const std::string log = ReadProcessLog(run.folder + "/player.log");
            EXPECT_FALSE(run.hung) << run.what << " did not end\n" << log;
            EXPECT_FALSE(WIFSIGNALED(run.status)) << run.what << " ended by signal " << WTERMSIG(run.status) << "\n"
                                                  << log;
            if (expectCleanExit)
            {
                EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.what << "\n" << log;
            }
            logs.push_back(log);
        }
        return logs;
    }

    std::string m_Root;
};

// The index of an object's data in a file's bytes (each object's data is
// written whole and in one piece).
size_t FindObjectData(const std::vector<uint8_t>& file, const std::vector<uint8_t>& data)
{
    const auto found = std::search(file.begin(), file.end(), data.begin(), data.end());
    return found == file.end() ? std::string::npos : static_cast<size_t>(found - file.begin());
}

// Where one object of the picture lies: the file and its data's bytes.
struct PictureObject
{
    const char* what;
    const char* file;
    std::vector<uint8_t> data;
};

// The picture's objects as the data tools write them with these options
// (the sprite scene on, the default behaviours and built-in shaders).
std::vector<PictureObject> PictureObjects(const tools::DataFolderOptions& options)
{
    tools::TextureSource texture;
    texture.name = "Pattern";
    texture.width = texture.height = tools::kSpriteSceneTextureSize;
    texture.rgba = tools::SpriteSceneTexturePixels();
    texture.filterMode = 0;
    texture.wrapMode = 1;
    tools::SpriteSource sprite;
    sprite.name = "Pattern";
    sprite.textureID = tools::kSpriteSceneTextureID;
    sprite.rect = {0, 0, tools::kSpriteSceneTextureSize, tools::kSpriteSceneTextureSize};
    sprite.pixelsPerUnit = tools::kSpriteSceneTextureSize;
    // level0's externals: the scripts' file, the shared assets, the
    // built-in extra resources.
    const int32_t assetsFileID = options.behaviours.empty() ? 1 : 2;
    const std::vector<tools::SceneObject> scene = tools::SpriteSceneObjects(
        tools::SceneBehaviourID(options.objectsPerScene, options.behaviours.size()), assetsFileID, assetsFileID + 1);
    return {
        {"texture", "sharedassets0.assets", tools::Texture2DObject(texture).data},
        {"sprite", "sharedassets0.assets", tools::SpriteObject(sprite).data},
        {"camera", "level0", scene[2].object.data},
        {"sprite renderer", "level0", scene[5].object.data},
    };
}

std::vector<uint8_t> Int32Bytes(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    return bytes;
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values, std::vector<uint8_t> before = {})
{
    for (float v : values)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        const std::vector<uint8_t> bytes = Int32Bytes({bits});
        before.insert(before.end(), bytes.begin(), bytes.end());
    }
    return before;
}

tools::DataFile& FindFile(std::vector<tools::DataFile>& files, const std::string& path)
{
    auto found = std::find_if(files.begin(), files.end(), [&](const tools::DataFile& f) { return f.path == path; });
    EXPECT_NE(found, files.end()) << path;
    return *found;
}
} // namespace

// A transform whose game-object reference names an object the scene does not
// hold (one byte of the reference changed): the player repairs what it can,
// says so, plays and quits cleanly.
TEST_F(DamagedDataTest, ATransformWithoutItsGameObjectPlaysAndQuits)
{
    const tools::DataFolderOptions options;
    std::vector<tools::DataFile> files = tools::BuildDataFolder(options);
    auto level = std::find_if(files.begin(), files.end(), [](const tools::DataFile& f) { return f.path == "level0"; });
    ASSERT_NE(level, files.end());
    const std::vector<tools::SceneObject> objects = tools::SceneObjects(options.objectsPerScene, options.behaviours);
    // Scene object 1's transform; its data opens with the game-object
    // reference: file id (4 bytes), then the object's local id.
    const tools::SceneObject& transform = objects[3];
    ASSERT_EQ(transform.localID, 4);
    const size_t at = FindObjectData(level->bytes, transform.object.data);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(level->bytes[at + 4], 3) << "the reference names game object 1";
    level->bytes[at + 4] = 0x7f;

    std::vector<Run> runs(1);
    runs[0].folder = m_Root + "/run";
    runs[0].what = "the transform of scene object 1 without its game object";
    WriteData(runs[0].folder, files);
    const std::vector<std::string> logs = PlayAll(runs, 30, true);
    EXPECT_NE(logs[0].find("Component (Transform) has a broken GameObject reference. Fixing!"), std::string::npos)
        << logs[0];
    EXPECT_NE(logs[0].find("Run summary: 30 frames"), std::string::npos) << logs[0];
}

// Seeded damage: a few bytes of every data file changed, each copy played
// for a few frames in a player process of its own. A damaged copy may refuse
// to start (exit 1 with a message) but never crashes or hangs.
TEST_F(DamagedDataTest, DamagedCopiesOfTheDefaultDataNeverCrashOrHang)
{
    const std::vector<tools::DataFile> files = tools::BuildDataFolder(tools::DataFolderOptions());
    std::vector<Run> runs(KAVEL_DAMAGED_DATA_VARIANTS);
    for (size_t variant = 0; variant < runs.size(); ++variant)
    {
        std::mt19937 random(static_cast<uint32_t>(variant) * 2654435761u + 17u);
        std::vector<tools::DataFile> damaged = files;
        std::string what = "variant " + std::to_string(variant) + ":";
        for (tools::DataFile& file : damaged)
        {
            if (file.bytes.empty())
                continue;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i)
            {
                const size_t at = random() % file.bytes.size();
                const uint8_t value = static_cast<uint8_t>(random());
                what += " " + file.path + "[" + std::to_string(at) + "]=" + std::to_string(value);
                file.bytes[at] = value;
            }
        }
        runs[variant].folder = m_Root + "/" + std::to_string(variant);
        runs[variant].what = what;
        WriteData(runs[variant].folder, damaged);
    }
    PlayAll(runs, 3, false);
}

// Single damages of the picture's objects, each found by its stored bytes and
// replaced: the player plays every frame on GLES, quits cleanly and reports
// what it dropped as it does for other objects.
TEST_F(DamagedDataTest, DamagedPictureObjectsAreReportedAndThePlayerPlaysOn)
{
    tools::DataFolderOptions options;
    options.spriteScene = true;
    const std::vector<tools::DataFile> files = tools::BuildDataFolder(options);
    const std::vector<PictureObject> picture = PictureObjects(options);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Sprite indices 0, 1, 2, 2, 1, 3 as stored (16 bits each).
    const std::vector<uint8_t> indices = {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 3, 0};
    const struct
    {
        const char* what;
        size_t object; // in picture
        std::vector<uint8_t> stored;
        std::vector<uint8_t> damaged;
        const char* reported; // empty: nothing to report, the object just shows nothing
    } cases[] = {
        {"a sprite index past the vertices",
         1,
         indices,
         {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 0xff, 0},
         "Sprite 'Pattern' has an index (255) beyond its 4 vertices; its geometry is dropped."},
        {"a texture twice as wide as its pixels", 0, Int32Bytes({8, 8, 256}), Int32Bytes({16, 8, 256}),
         "Texture2D 'Pattern' has invalid image data (image size too small for its mip chain); it is loaded "
         "without pixels."},
        {"a texture of an unknown format", 0, Int32Bytes({8, 8, 256, 4}), Int32Bytes({8, 8, 256, 0x7ff}),
         "Texture2D 'Pattern' has invalid image data (invalid format); it is loaded without pixels."},
        {"a sprite whose texture reference names the sprite", 1, Int32Bytes({0, 2, 0}), Int32Bytes({0, 3, 0}), ""},
        {"a sprite rect of no width", 1, FloatBytes({0, 0, 8, 8}), FloatBytes({0, 0, 0, 8}), ""},
        // The border's zeros, then the pixels per unit.
        {"a sprite of no pixels per unit", 1, FloatBytes({0, 0, 0, 0, 8}), FloatBytes({0, 0, 0, 0, 0}), ""},
        {"a sprite renderer without its sprite", 3, Int32Bytes({2, 3, 0}), Int32Bytes({2, 0x7f, 0}), ""},
        {"a sprite renderer naming the texture as its sprite", 3, Int32Bytes({2, 3, 0}), Int32Bytes({2, 2, 0}), ""},
        // The orthographic flag (aligned), then the size.
        {"a camera of NaN orthographic size", 2, FloatBytes({1}, {1, 0, 0, 0}), FloatBytes({nan}, {1, 0, 0, 0}), ""},
        {"a camera whose clip planes meet", 2, FloatBytes({0.3f, 1000}), FloatBytes({5, 5}), ""},
    };
    std::vector<Run> runs(std::size(cases));
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const auto& c = cases[i];
        ASSERT_EQ(c.stored.size(), c.damaged.size()) << c.what;
        const PictureObject& object = picture[c.object];
        std::vector<tools::DataFile> damaged = files;
        std::vector<uint8_t>& bytes = FindFile(damaged, object.file).bytes;
        const size_t start = FindObjectData(bytes, object.data);
        ASSERT_NE(start, std::string::npos) << object.what;
        const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(start + object.data.size()),
                                    c.stored.begin(), c.stored.end());
        ASSERT_NE(at, bytes.begin() + static_cast<std::ptrdiff_t>(start + object.data.size())) << c.what;
        std::copy(c.damaged.begin(), c.damaged.end(), at);
        runs[i].folder = m_Root + "/" + std::to_string(i);
        runs[i].what = c.what;
        WriteData(runs[i].folder, damaged);
    }
    const std::vector<std::string> logs = PlayAll(runs, 5, true, Device::kGLES);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_NE(logs[i].find(cases[i].reported), std::string::npos) << logs[i];
        EXPECT_NE(logs[i].find("Run summary: 5 frames"), std::string::npos) << logs[i];
    }
}

// Seeded damage to the bytes of one picture object per copy, each copy
// played on GLES: the player may refuse the data (exit 1 with a message) but
// never crashes or hangs.
TEST_F(DamagedDataTest, DamagedPictureCopiesNeverCrashOrHang)
{
    tools::DataFolderOptions options;
    options.spriteScene = true;
    const std::vector<tools::DataFile> files = tools::BuildDataFolder(options);
    const std::vector<PictureObject> picture = PictureObjects(options);
    // A player drawing on GLES costs several times one in batch mode.
    std::vector<Run> runs(std::max(KAVEL_DAMAGED_DATA_VARIANTS / 10, 4));
    for (size_t variant = 0; variant < runs.size(); ++variant)
    {
        std::mt19937 random(static_cast<uint32_t>(variant) * 2246822519u + 5u);
        const PictureObject& object = picture[variant % picture.size()];
        std::vector<tools::DataFile> damaged = files;
        std::vector<uint8_t>& bytes = FindFile(damaged, object.file).bytes;
        const size_t start = FindObjectData(bytes, object.data);
        ASSERT_NE(start, std::string::npos) << object.what;
        std::string what = "variant " + std::to_string(variant) + ", " + object.what + ":";
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
        {
            const size_t at = start + random() % object.data.size();
            const uint8_t value = static_cast<uint8_t>(random());
            what += " " + std::string(object.file) + "[" + std::to_string(at) + "]=" + std::to_string(value);
            bytes[at] = value;
        }
        runs[variant].folder = m_Root + "/" + std::to_string(variant);
        runs[variant].what = what;
        WriteData(runs[variant].folder, damaged);
    }
    PlayAll(runs, 3, false, Device::kGLES);
}
