#pragma once

// Shared vertex layouts: one VertexFormat per channel layout, each caching
// the device declarations it was asked for, per wanted channel mask and
// optional second format (the streams of an additional-streams mesh).

#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/Files/ShaderWarmUpDevice.h" // StaticVertexFormat, VertexFormatQueries
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class VertexFormat
{
public:
    VertexFormat(uint32_t id, const VertexChannelsDesc& channels);
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    uint32_t GetId() const { return m_Id; }
    // Channels whose dimension is not 0.
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelsDesc& GetChannels() const { return m_Channels; }
    // The highest stream of a present channel plus 1; 0 when none is present.
    uint32_t GetStreamCount() const;

    // Declarations come from the device behind the threaded client when set.
    void SetUseRealDevice(bool useRealDevice) { m_UseRealDevice = useRealDevice; }

    // The device declaration for the wanted channels restricted to what this
    // format, the default streams and texture-coordinate reuse can feed.
    // Created on first use; a null answer is cached too.
    VertexDeclaration* GetVertexDeclaration(uint32_t wantedChannels, const VertexFormat* second = nullptr);
    size_t GetCachedDeclarationCount() const { return m_Declarations.size(); }

    // The eight channels a declaration describes: this format's, then the
    // second format's in the streams after them, gaps filled.
    VertexChannelsDesc BuildDeclarationChannels(uint32_t wantedChannels, const VertexFormat* second) const;

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };

    // Asks the device and caches the answer at position (the key's place in order).
    VertexDeclaration* CreateVertexDeclaration(uint32_t wantedChannels, const VertexFormat* second, uint64_t key,
                                               size_t position);

    uint32_t m_Id;
    uint32_t m_AvailableChannels = 0;
    VertexChannelsDesc m_Channels;
    std::vector<CachedDeclaration, LabeledAllocator<CachedDeclaration>> m_Declarations;
    bool m_UseRealDevice = false;
};

// Every VertexFormat of the process, one per channel layout.
class VertexFormatCache
{
public:
    VertexFormatCache();
    VertexFormatCache(const VertexFormatCache&) = delete;
    VertexFormatCache& operator=(const VertexFormatCache&) = delete;

    // Finds or creates the format of the layout; the pointer stays valid
    // until the cache is destroyed.
    VertexFormat* GetVertexFormat(const VertexChannelsDesc& channels);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    using Map = std::map<VertexChannelsDesc, VertexFormat, BytewiseLess<VertexChannelsDesc>,
                         LabeledAllocator<std::pair<const VertexChannelsDesc, VertexFormat>>>;
    Map m_Formats;
    uint32_t m_NextId = 0;
};

// The process's cache; null before the runtime statics are initialized.
VertexFormatCache* GetVertexFormatCache();

// At graphics start: gives every registered StaticVertexFormat the format of
// its mask laid out in the default formats in stream 0, and answers the
// foundation's format queries from here on.
void ResolveStaticVertexFormats();
