// Writes the game's Data folder, the menu scene at build index 0 and the game
// scene at 1, from fixed seeds (two runs write the same bytes):
//   kavel-make-game-data <output folder> [--debug-build]
#include "Tools/GameData/GameData.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool debugBuild = argc == 3 && std::strcmp(argv[2], "--debug-build") == 0;
    if ((argc != 2 && !debugBuild) || argv[1][0] == '\0')
    {
        std::fprintf(stderr, "usage: kavel-make-game-data <output folder> [--debug-build]\n");
        return 2;
    }
    std::string error;
    if (!gamedata::WriteGameDataFolder(argv[1], gamedata::MakeGameContent(debugBuild), error))
    {
        std::fprintf(stderr, "kavel-make-game-data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
