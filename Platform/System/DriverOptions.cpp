#include "Platform/System/DriverOptions.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/PresentedFrames.h"
#include "Platform/System/Sandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sys
{
namespace
{
bool ParseInt(const char* text, int minimum, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || value < minimum || value > 1000000000L)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The engine makes the data folder its current directory at start-up, so a
// relative folder given on the command line would stop resolving.
std::string AbsoluteFolder(const std::string& path)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.lexically_normal().string();
}
} // namespace

bool ParseDriverOptions(int argc, const char* const* argv, DriverOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* name = argv[i];
        if (std::strncmp(name, "-kavel-", 7) != 0)
            continue;
        if (i + 1 >= argc)
        {
            error = std::string("option ") + name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (std::strcmp(name, "-kavel-frames") == 0)
            ok = ParseInt(value, 0, options.frames);
        else if (std::strcmp(name, "-kavel-system-version") == 0)
            options.device.systemVersion = value;
        else if (std::strcmp(name, "-kavel-model") == 0)
            options.device.model = value;
        else if (std::strcmp(name, "-kavel-screen") == 0)
        {
            const char* x = std::strchr(value, 'x');
            ok = x != nullptr && ParseInt(std::string(value, x).c_str(), 1, options.device.screenWidth) &&
                 ParseInt(x + 1, 1, options.device.screenHeight);
        }
        else if (std::strcmp(name, "-kavel-scale") == 0)
        {
            char* end = nullptr;
            const double scale = std::strtod(value, &end);
            ok = end != value && *end == 0 && scale > 0.0 && scale <= 16.0;
            if (ok)
                options.device.screenScale = scale;
        }
        else if (std::strcmp(name, "-kavel-processors") == 0)
            ok = ParseInt(value, 1, options.device.processorCount);
        else if (std::strcmp(name, "-kavel-languages") == 0)
        {
            options.device.languages.clear();
            std::string list = value;
            for (size_t start = 0; start <= list.size();)
            {
                const size_t comma = std::min(list.find(',', start), list.size());
                if (comma > start)
                    options.device.languages.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
            ok = !options.device.languages.empty();
        }
        else if (std::strcmp(name, "-kavel-sandbox") == 0)
            options.sandboxRoot = value;
        else if (std::strcmp(name, "-kavel-bundle") == 0)
            options.bundlePath = value;
        else if (std::strcmp(name, "-kavel-events") == 0)
            options.eventScript = value;
        else if (std::strcmp(name, "-kavel-keep-frames") == 0)
            ok = ParseInt(value, 0, options.keepFrames);
        else if (std::strcmp(name, "-kavel-png-folder") == 0)
            options.pngFolder = value;
        else if (std::strcmp(name, "-kavel-driver") == 0)
        {
            ok = std::strcmp(value, "headless") == 0 || std::strcmp(value, "sdl") == 0;
            options.window = std::strcmp(value, "sdl") == 0;
        }
        else
        {
            error = std::string("unknown option ") + name;
            return false;
        }
        if (!ok)
        {
            error = std::string("bad value \"") + value + "\" for option " + name;
            return false;
        }
    }
    return true;
}

bool ConfigureFromCommandLine(int argc, const char* const* argv, DriverOptions& options, std::string& error)
{
    if (!ParseDriverOptions(argc, argv, options, error))
        return false;
    Device::Current().Configure(options.device);
    if (!options.sandboxRoot.empty())
    {
        SetSandboxRoot(AbsoluteFolder(options.sandboxRoot));
        CreateSandboxFolders();
    }
    if (!options.bundlePath.empty())
        Bundle::SetMainBundlePath(AbsoluteFolder(options.bundlePath));
    if (!options.pngFolder.empty())
    {
        std::error_code failure;
        std::filesystem::create_directories(options.pngFolder, failure);
        if (failure)
        {
            error = "cannot create the PNG folder \"" + options.pngFolder + "\": " + failure.message();
            return false;
        }
    }
    ConfigurePresentedFrames(options.keepFrames, options.pngFolder);
    return true;
}
} // namespace sys
