/*
 * Gates run-time access to Metal in two independent ways: a framework bundle loads only if the
 * main bundle lists its name, and the default device is handed out only while an atomic switch is
 * on.
 */
#include "Platform/System/MetalFramework.h"

#include "Platform/Metal/Metal.h"
#include "Platform/System/Bundle.h"

#include <atomic>

namespace sys
{
namespace
{
std::atomic<bool> g_MetalDeviceAvailable{false};
} // namespace

std::unique_ptr<FrameworkBundle> FrameworkBundle::Load(const std::string& path)
{
    // "/System/Library/Frameworks/Metal.framework" becomes "Metal". Without a slash, npos + 1
    // wraps to 0 and the whole path is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string suffix = ".framework";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    if (!Bundle::Main().IsFrameworkAvailable(name))
        return nullptr;
    return std::unique_ptr<FrameworkBundle>(new FrameworkBundle(path));
}

const MTLClass* FrameworkBundle::classNamed(const std::string& name) const
{
    return m_Path == kMetalFrameworkPath ? mtl::ClassNamed(name) : nullptr;
}

void SetMetalDeviceAvailable(bool available)
{
    g_MetalDeviceAvailable = available;
}
} // namespace sys

extern "C" __attribute__((visibility("default"))) void* MTLCreateSystemDefaultDevice()
{
    if (!sys::g_MetalDeviceAvailable.load())
        return nullptr;
    MTLDevice* device = mtl::SystemDefaultDevice();
    // Gives the caller a reference of its own to release.
    MTLObject::retain(device);
    return device;
}
