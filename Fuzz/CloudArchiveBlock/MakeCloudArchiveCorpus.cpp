// Writes the seed corpus of the archived-block fuzz target:
//   MakeCloudArchiveCorpus Fuzz/CloudArchiveBlock/corpus
// Each seed is a block saved by the engine's own block save, read back and
// packed with its folder name, plus a few damaged forms.
#include "Fuzz/CloudArchiveBlock/ArchiveSeed.h"
#include "Fuzz/CorpusFiles.h"
#include "Runtime/Cloud/DataBlock.h"
#include "Runtime/Files/FileSystem.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace KavelEngine::CloudWebService;

namespace
{
// Lets DataBlock save real blocks into a temporary archive, reads their two files back as raw
// bytes and keeps them in memory with the folder name. Damaged seeds are then made by hand, one of
// them from a saved block, and everything is packed and written at the end. A file that cannot be
// opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

cloud_archive_fuzz::ArchiveSeed SavedBlock(const std::string& archive, const std::string& header,
                                           const std::vector<std::pair<std::string, int32_t>>& events)
{
    DataBlock block;
    block.folder = archive;
    block.headerText = header;
    for (const auto& [text, priority] : events)
    {
        // The creator's reference is released once the block has the event, leaving the block to
        // keep it alive until the save below.
        SharedEventRecord* event = SharedEventRecord::Create(text, priority);
        block.AddEvent(event);
        event->Release();
    }
    block.Save();
    cloud_archive_fuzz::ArchiveSeed seed;
    // The name is never set here; it is taken from the block after Save, when the files stand in
    // the folder of that name.
    seed.name = block.name;
    seed.events = ReadAll(archive + "/" + block.name + "/e");
    seed.header = ReadAll(archive + "/" + block.name + "/s");
    block.Reset();
    return seed;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeCloudArchiveCorpus <folder>\n");
        return 2;
    }
    CreateFileSystem();
    const std::string archive = "/tmp/kavel-cloud-corpus-" + std::to_string(::getpid());
    std::filesystem::create_directories(archive);
    const std::string header = "{\"appid\":\"p\",\"sessionid\":1}";
    std::vector<std::pair<const char*, cloud_archive_fuzz::ArchiveSeed>> seeds;
    seeds.emplace_back("seed-block-plain", SavedBlock(archive, header, {{"{\"type\":\"appStart\",\"ts\":1}", 0}}));
    seeds.emplace_back("seed-block-priorities",
                       SavedBlock(archive, header, {{"{\"type\":\"a\"}", 1}, {"{\"type\":\"b\"}", 2}, {"{}", 3}}));
    seeds.emplace_back("seed-block-no-header", SavedBlock(archive, "", {{"{\"n\":1}", 0}, {"{\"n\":2}", 0}}));
    seeds.emplace_back("seed-block-empty", SavedBlock(archive, header, {}));
    // Index 1 is the priorities seed, so the order of the calls above matters. Its name and header
    // stay intact and only the event lines are replaced.
    cloud_archive_fuzz::ArchiveSeed damaged = seeds[1].second;
    // The lines hold a number too large for 32 bits, a letter in place of a number, parentheses
    // with nothing after them, and JSON cut off without a closing newline.
    damaged.events = "(99999999999){}\n(x){}\n(7)\n{\"cut";
    seeds.emplace_back("seed-block-damaged-lines", damaged);
    cloud_archive_fuzz::ArchiveSeed stray;
    // With no events and no header this packs to 12 bytes: the length 9, nine name characters and
    // a zero 16-bit count. The target requires that such a block does not load.
    stray.name = "notes.txt";
    seeds.emplace_back("seed-block-stray-name", stray);
    // The seeds hold copies of the file contents, so the temporary archive can go before they are
    // written.
    std::filesystem::remove_all(archive);
    // Stops at the first failed write; seeds written before it stay in the folder.
    for (const auto& [name, seed] : seeds)
        if (!WriteCorpusFile(argv[1], name, cloud_archive_fuzz::PackArchiveSeed(seed)))
            return 1;
    return 0;
}
