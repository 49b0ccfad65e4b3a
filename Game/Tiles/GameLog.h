#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvgame
{
// The game's in-memory log of the load steps; the saves code shows it when
// a load fails. A load writes a line per cell, so the lines share one text
// and a cleared log keeps its room: a line costs no allocation of its own.
struct GameLog
{
    static void Append(std::string_view line)
    {
        Log& log = Get();
        log.text.append(line);
        log.ends.push_back(log.text.size());
    }
    static void Clear()
    {
        Log& log = Get();
        log.text.clear();
        log.ends.clear();
    }
    static size_t Count() { return Get().ends.size(); }
    // Line i, valid until the next append or clear; i below Count().
    static std::string_view Line(size_t i)
    {
        const Log& log = Get();
        const size_t begin = i == 0 ? 0 : log.ends[i - 1];
        return std::string_view(log.text).substr(begin, log.ends[i] - begin);
    }

private:
    struct Log
    {
        std::string text;
        std::vector<size_t> ends;
    };
    static Log& Get()
    {
        static Log log;
        return log;
    }
};
} // namespace kvgame
