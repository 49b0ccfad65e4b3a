// Writes the seed corpus of the player data fuzzer:
//   MakePlayerDataCorpus Fuzz/PlayerData/corpus
// The Data folders the data tool builds: the default one, one whose scene
// holds a deeper hierarchy with a behaviour on a child, and the default one
// with a transform whose game-object reference names an object the scene
// does not hold.

#include "Fuzz/PlayerData/PlayerDataLayout.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Tools/Archive/ArchiveBuilder.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace player_data_fuzz;

namespace
{
std::vector<uint8_t>* FindFile(std::vector<tools::DataFile>& files, const char* path)
{
    for (tools::DataFile& file : files)
        if (file.path == path)
            return &file.bytes;
    return nullptr;
}

bool WritePlayerDataSeed(const std::string& corpus, const char* name, std::vector<tools::DataFile>& files)
{
    std::vector<uint8_t> seed;
    for (int i = 0; i < kPlayerDataFileCount; ++i)
    {
        const std::vector<uint8_t>* bytes = FindFile(files, kPlayerDataFiles[i]);
        if (bytes == nullptr)
        {
            std::fprintf(stderr, "%s: the data tool wrote no %s\n", name, kPlayerDataFiles[i]);
            return false;
        }
        if (i + 1 < kPlayerDataFileCount)
            for (int b = 0; b < 4; ++b)
                seed.push_back(static_cast<uint8_t>(bytes->size() >> (8 * b)));
        seed.insert(seed.end(), bytes->begin(), bytes->end());
    }
    return archivebuilder::WriteFile(corpus + "/" + name, seed);
}

// Scene object 1's transform (local id 4) names a game object that is not
// there: the reference's local id follows its 4-byte file id.
bool BreakTransformReference(std::vector<tools::DataFile>& files, const tools::DataFolderOptions& options)
{
    std::vector<uint8_t>* level = FindFile(files, "level0");
    const std::vector<tools::SceneObject> objects = tools::SceneObjects(options.objectsPerScene, options.behaviours);
    if (level == nullptr || objects.size() < 4 || objects[3].localID != 4)
        return false;
    const std::vector<uint8_t>& data = objects[3].object.data;
    const auto found = std::search(level->begin(), level->end(), data.begin(), data.end());
    if (found == level->end() || data.size() < 5 || found[4] != 3)
        return false;
    found[4] = 0x7f;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakePlayerDataCorpus <folder>\n");
        return 2;
    }
    const std::string corpus = argv[1];
    const tools::DataFolderOptions defaults;
    std::vector<tools::DataFile> files = tools::BuildDataFolder(defaults);
    bool ok = WritePlayerDataSeed(corpus, "seed-default", files);

    tools::DataFolderOptions deeper;
    deeper.objectsPerScene = 6;
    deeper.behaviours.push_back({3, "FloatMotion", "", srt::kGameImageName});
    std::vector<tools::DataFile> deeperFiles = tools::BuildDataFolder(deeper);
    ok &= WritePlayerDataSeed(corpus, "seed-deeper", deeperFiles);

    if (!BreakTransformReference(files, defaults))
    {
        std::fprintf(stderr, "the default scene's transform reference was not found\n");
        return 1;
    }
    ok &= WritePlayerDataSeed(corpus, "transform-without-game-object", files);
    return ok ? 0 : 1;
}
