#pragma once

// What procedural materials share of their package: the package's data
// (assembly bytes, what was pushed into the current link batch, linked data
// kept for clones) and one linked kit handle per link batch.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct KitHandle;

class SubstanceArchiveData : public ThreadSharedObject
{
public:
    ~SubstanceArchiveData() override;

    bool HasLinkedData(const std::string& name) const;
    // Null when there is none.
    const uint8_t* GetLinkedData(const std::string& name, size_t* size = nullptr) const;
    // Keeps a copy under the name; refuses (with a warning) a name that has one.
    bool SaveLinkedData(const std::string& name, const void* bytes, size_t length);

    std::vector<uint8_t> assembly;
    // Set once the assembly was pushed into the current link batch.
    bool pushed = false;
    std::set<std::string> pushedNames;

private:
    struct Linked
    {
        uint8_t* data;
        size_t size;
    };
    std::map<std::string, Linked> m_Linked;
};

struct alignas(32) SubstancePackageLink
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    KitHandle* handle = nullptr;
    std::atomic<int32_t> refCount{0};
    // The data belongs to the package's archive data.
    bool dataNotOwned = false;
    int32_t activeBudgetLevel = 0;
    int32_t inactiveBudgetLevel = 4;
};

// A new link with no reference; memory label Substance.
SubstancePackageLink* CreatePackageLink();
void RetainPackageLink(SubstancePackageLink* link);
// The last reference releases the kit handle, the owned data and the link.
void ReleasePackageLink(SubstancePackageLink* link);

// Where the last reference of a link hands its kit handle; the substance
// system installs its own release (it may have to wait for the generation
// thread), otherwise the handle is released at once.
using SubstanceLinkForgetter = void (*)(SubstancePackageLink* link);
void SetSubstanceLinkForgetter(SubstanceLinkForgetter forget);

// The kit's allocation callback: memory label Substance; logs and gives null
// when the memory is not there. Free with FreeSubstanceMemory.
void* SubstanceOnMalloc(size_t size, size_t alignment);
void FreeSubstanceMemory(void* memory);
