// The player process on damaged copies of the data the tools write: whatever
// the damage, the player ends by itself (a clean exit, never a signal) and in
// time.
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
                .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        }
        fs::create_directories(fs::path(folder) / "sandbox");
    }

    static void Start(Run& run, int frames)
    {
        const std::string bundle = run.folder + "/Kavel.app";
        const std::string sandbox = run.folder + "/sandbox";
        const std::string log = run.folder + "/player.log";
        const std::string frameCount = std::to_string(frames);
        // Sanitizer reports end the child by a signal, so they count as
        // failures; leak checking at exit is left out for time.
        std::string error;
        run.pid = StartPlayerProcess({KAVEL_PLAYER_PROGRAM, "-batchmode", "-kavel-bundle", bundle.c_str(),
                                      "-kavel-sandbox", sandbox.c_str(), "-kavel-frames", frameCount.c_str(), nullptr},
                                     log,
                                     {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                      "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1"},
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

    static std::string ReadLog(const Run& run)
    {
        std::ifstream in(run.folder + "/player.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs every folder, a few at a time, and checks how each run ended.
    // Returns the runs' logs.
    std::vector<std::string> PlayAll(std::vector<Run>& runs, int frames, bool expectCleanExit)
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
                Start(*waiting.front(), frames);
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
            const std::string log = ReadLog(run);
            EXPECT_FALSE(run.hung) << run.what << " did not end\n" << log;
            EXPECT_FALSE(WIFSIGNALED(run.status))
                << run.what << " ended by signal " << WTERMSIG(run.status) << "\n" << log;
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
