#pragma once

#include "Platform/System/Device.h"

#include <string>

namespace sys
{
// The stand-in's own command-line options (the engine ignores them):
//   -kavel-frames N            run N frames, then terminate (default: until quit)
//   -kavel-system-version V    -kavel-model M
//   -kavel-screen WxH          -kavel-scale S     (pixels and points-to-pixels)
//   -kavel-processors N        -kavel-languages a,b,...
//   -kavel-sandbox PATH        -kavel-bundle PATH
//   -kavel-events PATH         an event script for the headless driver
//   -kavel-keep-frames N       presented frames kept in memory (default 1)
//   -kavel-png-folder PATH     writes every presented frame there as PNG
//   -kavel-driver NAME         "headless" (default) or "sdl", a window when
//                              the build has it and a display is there
struct DriverOptions
{
    int frames = -1;
    DeviceSettings device;
    std::string sandboxRoot;
    std::string bundlePath;
    std::string eventScript;
    int keepFrames = 1;
    std::string pngFolder;
    bool window = false; // -kavel-driver sdl
};

// Unknown arguments are left to the engine. False, with a message naming the
// option, when one of ours has a missing or malformed value.
bool ParseDriverOptions(int argc, const char* const* argv, DriverOptions& options, std::string& error);
// Parses the options and applies them: device, sandbox root (its folders
// created), main bundle and the presented frames (the PNG folder created). False, with the message, on a bad option.
bool ConfigureFromCommandLine(int argc, const char* const* argv, DriverOptions& options, std::string& error);
} // namespace sys
