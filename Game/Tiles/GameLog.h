#pragma once

#include <string>
#include <vector>

namespace kvgame
{
// The game's in-memory log of the load steps; the saves code shows it when
// a load fails.
struct GameLog
{
    static void Append(const std::string& line) { Lines().push_back(line); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};
} // namespace kvgame
