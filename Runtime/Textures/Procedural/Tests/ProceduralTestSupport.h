/*
 * Gives tests a kit handle linked from raw package bytes and a sink that turns error reports into
 * strings. LinkedKit does all its linking in the constructor and stores the result in a package
 * link that material data can share. Render then pushes output ids, computes, flushes and returns
 * what the output callback collected. ErrorLog is reached through one static pointer, so its
 * report function can be passed as a plain function pointer.
 */
#pragma once

// Kit handles linked from test packages, and a recorder of substance error
// reports. Test code only.

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace procedural_test
{
// Links a whole package into a kit handle held by a package link (one
// reference, held by this object); renders on request.
class LinkedKit
{
public:
    explicit LinkedKit(const std::vector<uint8_t>& package)
    {
        KitCallbacks cb = {};
        // The callbacks find this object through its address, so it must stay where it was
        // constructed.
        cb.user = this;
        cb.malloc = [](void*, size_t size, size_t) { return std::malloc(size); };
        cb.output = [](void* user, KitHandle*, const KitOutputResult& r)
        {
            const uint8_t* p = static_cast<const uint8_t*>(r.pixels);
            // Four bytes per pixel are copied, so a 2 x 2 result gives 16 bytes. The copy must
            // come before the free below, which pairs with the malloc callback.
            static_cast<LinkedKit*>(user)->m_Outputs[r.uid].assign(p, p + size_t(r.width) * r.height * 4);
            std::free(r.pixels);
        };
        EXPECT_EQ(0, KitContextInit(&context, cb));
        KitLinkerContext* lc = nullptr;
        KitLinkerHandle* lh = nullptr;
        EXPECT_EQ(0, KitLinkerContextInit(&lc, kKitLinkerVersion, 27));
        EXPECT_EQ(0, KitLinkerHandleInit(&lh, lc));
        EXPECT_EQ(0, substanceLinkerHandlePushAssemblyMemory(lh, package.data(), package.size()));
        const void* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(0, substanceLinkerHandleLink(lh, &data, &size));
        link = CreatePackageLink();
        // The linked bytes are copied before the linker handle is released; the package link and
        // the kit handle both use this copy.
        uint8_t* copy = static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemSubstance, size, 32));
        std::memcpy(copy, data, size);
        link->data = copy;
        link->size = size;
        EXPECT_EQ(0, substanceHandleInit(&link->handle, context, copy, size, 0));
        RetainPackageLink(link);
        KitLinkerHandleRelease(lh);
        KitLinkerContextRelease(lc);
    }
    ~LinkedKit()
    {
        // The link goes first, because its kit handle was initialised from the context.
        ReleasePackageLink(link);
        KitContextRelease(context);
    }
    std::map<uint32_t, std::vector<uint8_t>> Render(std::vector<uint32_t> uids)
    {
        m_Outputs.clear();
        EXPECT_EQ(0, KitPushOutputs(link->handle, kKitPushOutputs, uids.data(), uint32_t(uids.size()), 0));
        EXPECT_EQ(0, KitStartComputation(link->handle, 0));
        KitFlush(link->handle);
        return m_Outputs;
    }

    KitContext* context = nullptr;
    SubstancePackageLink* link = nullptr;

private:
    std::map<uint32_t, std::vector<uint8_t>> m_Outputs;
};

// Records reports as "<message> <material id> <code>".
struct ErrorLog
{
    ErrorLog() { Current() = this; }
    ~ErrorLog() { Current() = nullptr; }
    static void Report(const char* message, InstanceID material, uint32_t code)
    {
        // Needs a live ErrorLog, since Current() is null outside the lifetime of one.
        Current()->lines.push_back(std::string(message) + " " + std::to_string(material) + " " + std::to_string(code));
    }
    static ErrorLog*& Current()
    {
        static ErrorLog* current = nullptr;
        return current;
    }
    std::vector<std::string> lines;
};
} // namespace procedural_test
