// Writes the player's default Data folder, whose first scene shows a sprite
// through an orthographic camera, plays a looping tone and animates a child
// object through an Animator:
//   kavel-make-data <output folder>
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0')
    {
        std::fprintf(stderr, "usage: kavel-make-data <output folder>\n");
        return 2;
    }
    tools::DataFolderOptions options;
    options.spriteScene = true;
    options.soundScene = true;
    options.animatorScene = true;
    std::string error;
    if (!tools::WriteDataFolder(argv[1], options, error))
    {
        std::fprintf(stderr, "kavel-make-data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
