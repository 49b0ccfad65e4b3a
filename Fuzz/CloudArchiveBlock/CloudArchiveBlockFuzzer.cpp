// Writes an archived block folder from arbitrary bytes, loads it and lets a
// dispatcher scan the archive. No loaded event may hold a newline, a block
// that loads must have had bytes to load, and the scan must leave the folder
// either in flight or deleted.

#include "Fuzz/CloudArchiveBlock/ArchiveSeed.h"
#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/DataBlock.h"
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Files/FileSystem.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace KavelEngine::CloudWebService;

namespace
{
class InlineScheduler : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(CloudJobFunction function, void* data) override
    {
        function(data);
        return true;
    }
};

class SilentClient : public RestClient<WWWRestHeaderMap>
{
public:
    void Reset() override {}
    bool Get() override { return true; }
    // The count is compared with the in-flight block after the scan; it is at least 1 here, so the
    // post is reported as started.
    bool Post() override { return ++posts > 0; }
    // Never done, so a block that was posted is still in flight when the checks look at it.
    bool IsDone() override { return false; }
    void Abort() override {}
    int32_t GetResponseCode() override { return 0; }
    const WWWRestHeaderMap& GetResponseHeaders() override { return m_None; }
    int posts = 0;

private:
    WWWRestHeaderMap m_None;
};

const std::string& ArchiveFolder()
{
    // Set up once per process; the process id in the path keeps fuzzers running in parallel out of
    // each other's archives.
    static const std::string folder = [] {
        CreateFileSystem();
        const std::string root = "/tmp/kavel-cloud-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(root + "/ArchivedEvents");
        // atexit takes a plain function pointer, so the lambda cannot capture the path and reads
        // this static instead. It is constructed before the handler is registered, and so is
        // destroyed only after the handler has run.
        static std::string removed;
        removed = root;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return root + "/ArchivedEvents";
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cloud_archive_fuzz::ArchiveSeed seed;
    if (!cloud_archive_fuzz::UnpackArchiveSeed(data, size, seed))
        return 0;
    // Folder names keep to the characters block names use; never "." or "..".
    static const char kNameCharacters[] = "0123456789abcdef.x";
    // Each byte picks one of 18 characters by remainder: '/' is 47, 47 % 18 is 11, which gives
    // 'b', so no separator can get into the name.
    std::string name;
    for (const char c : seed.name)
        name += kNameCharacters[static_cast<uint8_t>(c) % (sizeof(kNameCharacters) - 1)];
    // An empty name becomes "1" and ".." becomes "1..". Without the prefix the folder would be the
    // archive itself or its parent, and the remove_all at the end would be aimed at that.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "1" + name;
    const std::string& archive = ArchiveFolder();
    const std::string folder = archive + "/" + name;
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/e", seed.events);
    WriteFile(folder + "/s", seed.header);

    char buffer[2048];
    {
        // The inner scope destroys the block and its events before the dispatcher reuses the
        // buffer. A count of 1 means that nothing but the block still holds a loaded event.
        DataBlock block;
        block.folder = archive;
        const bool loaded = block.Load(name, buffer, sizeof(buffer));
        if (loaded && seed.events.empty() && seed.header.empty())
            std::abort();
        for (const SharedEventRecord* event : block.events)
            if (event->text.find('\n') != std::string::npos || event->refCount.load() != 1)
                std::abort();
    }

    // Declared outside the dispatcher's scope because it is given pointers to these objects, which
    // have to outlive it.
    InlineScheduler scheduler;
    SilentClient client;
    DispatchSettings settings;
    settings.eventsUrl = "http://127.0.0.1:9/v1/events";
    {
        DataDispatcher dispatcher;
        dispatcher.Initialize(archive, buffer, sizeof(buffer), &scheduler, &client);
        dispatcher.Start(&settings);
        // Two outcomes pass: a block in flight with exactly one post, or no block in flight, no
        // single post and the folder gone.
        const bool inFlight = dispatcher.GetInFlightBlock() != nullptr;
        if (inFlight != (client.posts == 1) || (!inFlight && std::filesystem::exists(folder)))
            std::abort();
        dispatcher.Shutdown();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
