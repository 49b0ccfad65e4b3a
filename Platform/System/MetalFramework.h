#pragma once

#include <memory>
#include <string>

namespace sys
{
constexpr char kMetalFrameworkPath[] = "/System/Library/Frameworks/Metal.framework";

// A framework bundle loaded at run time. Loading succeeds while the main
// bundle lists the framework (its last path component without ".framework")
// as available.
class FrameworkBundle
{
public:
    // Null when the framework is not there.
    static std::unique_ptr<FrameworkBundle> Load(const std::string& path);
    ~FrameworkBundle() = default;
    const std::string& Path() const { return m_Path; }

private:
    explicit FrameworkBundle(std::string path) : m_Path(std::move(path)) {}
    std::string m_Path;
};

// The Metal device stand-in: "MTLCreateSystemDefaultDevice" (exported by the
// program, found by name) answers a device only while this is on; off at start.
void SetMetalDeviceAvailable(bool available);
} // namespace sys

// The system's default Metal device, or null.
extern "C" void* MTLCreateSystemDefaultDevice();
