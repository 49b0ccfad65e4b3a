/*
 * Provides the storage behind shared packages: named copies of linked data, the reference-counted
 * link around a kit handle, and the kit's memory. RetainPackageLink raises a link's count, and the
 * release that takes it from one to zero tears the link down. An installed forgetter then takes
 * charge of the kit handle; without one it is released on the spot.
 */
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"

#include <algorithm>

#include <atomic>
#include <cstring>
#include <new>

namespace
{
std::atomic<SubstanceLinkForgetter> gForgetLink{nullptr};
}

SubstanceArchiveData::~SubstanceArchiveData()
{
    for (auto& entry : m_Linked)
        KAVEL_FREE(kMemSubstance, entry.second.data);
}

bool SubstanceArchiveData::HasLinkedData(const std::string& name) const
{
    return m_Linked.count(name) != 0;
}

// The bytes stay owned by the archive. Entries are never replaced or removed, so the pointer holds
// until the archive is destroyed; size is left untouched on a miss.
const uint8_t* SubstanceArchiveData::GetLinkedData(const std::string& name, size_t* size) const
{
    auto it = m_Linked.find(name);
    if (it == m_Linked.end())
        return nullptr;
    if (size)
        *size = it->second.size;
    return it->second.data;
}

bool SubstanceArchiveData::SaveLinkedData(const std::string& name, const void* bytes, size_t length)
{
    if (HasLinkedData(name))
    {
        LogMessage("Trying to save linked substance data to a package that already has it", 0, __FILE__, __LINE__,
                   kLogModeWarningWithLocation);
        return false;
    }
    // An empty entry still gets one byte, so its pointer is not null and GetLinkedData can tell it
    // from a missing name.
    uint8_t* copy = static_cast<uint8_t*>(
        MallocWithLabel(length == 0 ? 1 : length, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                        __LINE__));
    if (!copy)
    {
        LogMessage("Could not allocate memory for a Substance package linked data", 0, __FILE__, __LINE__,
                   kLogModeWarningWithLocation);
        return false;
    }
    if (length)
        std::memcpy(copy, bytes, length);
    m_Linked[name] = Linked{copy, length};
    return true;
}

SubstancePackageLink* CreatePackageLink()
{
    void* memory = MallocWithLabel(sizeof(SubstancePackageLink), alignof(SubstancePackageLink), kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    return memory ? new (memory) SubstancePackageLink() : nullptr;
}

void RetainPackageLink(SubstancePackageLink* link)
{
    link->refCount.fetch_add(1, std::memory_order_seq_cst);
}

void ReleasePackageLink(SubstancePackageLink* link)
{
    // fetch_sub returns the count before the step: with two references the first release sees 2
    // and leaves, the second sees 1 and tears down.
    if (!link || link->refCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    if (SubstanceLinkForgetter forget = gForgetLink.load())
        forget(link);
    else if (link->handle)
        KitReleaseHandle(link->handle);
    if (!link->dataNotOwned && link->data)
        KAVEL_FREE(kMemSubstance, const_cast<uint8_t*>(link->data));
    // The link was built by placement new, so its destructor is run by hand before the memory
    // goes.
    link->~SubstancePackageLink();
    KAVEL_FREE(kMemSubstance, link);
}

void SetSubstanceLinkForgetter(SubstanceLinkForgetter forget)
{
    gForgetLink.store(forget);
}

void* SubstanceOnMalloc(size_t size, size_t alignment)
{
    // Alignments below 16 are raised: 4 becomes 16, while 64 stays.
    void* memory = MallocWithLabel(size, static_cast<int>(std::max<size_t>(alignment, 16)), kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!memory)
        LogMessage(FormatString("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", static_cast<int>(size))
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
    return memory;
}

void FreeSubstanceMemory(void* memory)
{
    if (memory)
        KAVEL_FREE(kMemSubstance, memory);
}
