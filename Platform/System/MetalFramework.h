#pragma once

#include <memory>
#include <string>

class MTLClass;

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
    // `classNamed:`: the Metal framework answers its descriptor classes;
    // other frameworks and unknown names answer null.
    const MTLClass* classNamed(const std::string& name) const;

private:
    explicit FrameworkBundle(std::string path) : m_Path(std::move(path)) {}
    std::string m_Path;
};

// "MTLCreateSystemDefaultDevice" (exported by the program, found by name)
// answers the stand-in's device only while this is on; off at start.
void SetMetalDeviceAvailable(bool available);
} // namespace sys

// The system's default Metal device (an `MTLDevice`, retained for the
// caller), or null.
extern "C" void* MTLCreateSystemDefaultDevice();
