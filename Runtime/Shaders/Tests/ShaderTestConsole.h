/*
 * Installs a console hook for one object's lifetime and stores the formatted lines in a static
 * list for tests to read. Because the hook and the list are shared, two live instances would
 * disturb each other.
 */
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

#include <cstdarg>
#include <string>
#include <vector>

// Collects the console lines written while it lives.
class ShaderTestConsole
{
public:
    ShaderTestConsole()
    {
        Lines().clear();
        SetConsoleHook(&Capture);
    }
    ~ShaderTestConsole() { SetConsoleHook(nullptr); }

    const std::vector<std::string>& lines() const { return Lines(); }
    int Count(const std::string& text) const
    {
        // Counts matching lines, not occurrences: a line holding the text twice adds one.
        int count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Capture(ConsoleKind, const char* format, va_list args)
    {
        Lines().push_back(FormatStringV(format, args));
        return false;
    }
};
