#pragma once

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// Installs a console hook for the lifetime of the object and records every
// console text with its kind, keeping it off standard output. Safe to log
// into from several threads.
class LogCapture
{
public:
    struct Line
    {
        ConsoleKind kind;
        std::string text;
    };

    LogCapture()
    {
        clear();
        SetConsoleHook(&Hook);
    }
    ~LogCapture() { SetConsoleHook(nullptr); }

    // A copy: other threads may still be logging.
    std::vector<Line> lines() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }

    // True when some recorded text contains needle (and has the kind, when given).
    bool Contains(const std::string& needle, int kind = -1) const
    {
        for (const Line& l : lines())
            if (l.text.find(needle) != std::string::npos && (kind < 0 || l.kind == kind))
                return true;
        return false;
    }
    int Count(const std::string& needle) const
    {
        int n = 0;
        for (const Line& l : lines())
            if (l.text.find(needle) != std::string::npos)
                ++n;
        return n;
    }

private:
    static std::vector<Line>& Lines()
    {
        static std::vector<Line> lines;
        return lines;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static bool Hook(ConsoleKind kind, const char* format, va_list args)
    {
        char buffer[32768];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().push_back({kind, buffer});
        return false;
    }
};
