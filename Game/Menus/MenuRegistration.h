#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The menus of both scenes: the game-service buttons, the pause menu and
// the title menu.
void RegisterMenuTypes(srt::ImageBuilder& image);
} // namespace kvgame
