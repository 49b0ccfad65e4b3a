// The game scene's music: the controller's five pieces and the maps' own,
// held tones like the sound player's clips but longer, played on the
// controller's own source, which repeats the piece it plays.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"

#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;

std::string MapMusicPiece(int skin)
{
    return std::string(names::kMapMusicPrefix) + std::to_string(skin % names::kMapMusicCount);
}

void AddMusicContent(GameContent& content, ContentScene& game)
{
    for (int skin = 0; skin < names::kMapMusicCount; ++skin)
        content.clips.push_back({MapMusicPiece(skin), 150.0 + 25.0 * skin, 4.0});
    std::vector<std::string> pieces;
    for (int n = 0; n < names::kMusicClipCount; ++n)
    {
        std::string name = std::string(names::kMusicClipPrefix) + std::to_string(n);
        content.clips.push_back({name, 220.0 + 55.0 * n, 4.0});
        pieces.push_back(std::move(name));
    }
    for (ContentObject& o : game.objects)
    {
        if (o.name != names::kGameController)
            continue;
        o.audioLoop = true;
        for (ContentBehaviour& b : o.behaviours)
            if (b.className == "MainGameController")
                b.fields = {Reference("musicClips", "AudioClip", pieces, true)};
    }
}
} // namespace gamedata
