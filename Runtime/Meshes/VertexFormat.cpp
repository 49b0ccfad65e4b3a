/*
 * Turns a channel layout and a mask of wanted channels into a device vertex declaration and
 * remembers the answer. The process-wide cache keeps one format object per distinct layout; a
 * format searches its sorted list for a request and, only on a miss, builds the channel
 * description and asks the device. Gaps are filled from an earlier texture coordinate or from
 * default streams numbered after the real ones. ResolveStaticVertexFormats needs the cache to
 * exist already, since without it the static formats resolve to null.
 */
#include "Runtime/Meshes/VertexFormat.h"

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>

namespace
{

bool IsTexCoordChannel(int channel)
{
    return ((kVertexTexCoordChannels >> channel) & 1u) != 0;
}

// The device's default streams: one for normal and tangent, one for the
// rest. Where each channel sits in its stream's 8 bytes per vertex.
int GetDefaultStreamSlot(int channel)
{
    return channel == kVertexChannelNormal || channel == kVertexChannelTangent ? 1 : 0;
}

// Channels 3 to 6, the bits of 0x78, share offset 4, so texture coordinates that fall back to the
// default stream all read the same four bytes.
constexpr uint8_t kDefaultStreamOffsets[kVertexChannelCount] = {4, 0, 0, 4, 4, 4, 4, 4};

RuntimeStatic<VertexFormatCache> g_MeshVertexFormatManager(kMemDefault, 16, "Managers", "MeshVertexFormatManager",
                                                           kRuntimeStaticCreateOnInitialize, 0);

const VertexFormatQueries kMeshVertexFormatQueries = {
    [](const VertexFormat& format) { return format.GetAvailableChannels(); },
    [](VertexFormat& format, uint32_t wantedChannels) { return format.GetVertexDeclaration(wantedChannels); },
};
} // namespace

VertexFormat::VertexFormat(uint32_t id, const VertexChannelsDesc& channels)
    : m_Id(id), m_Channels(channels), m_Declarations(LabeledAllocator<CachedDeclaration>(kMemGeometry))
{
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (channels.channels[i].dimension != 0)
            m_AvailableChannels |= 1u << i;
}

uint32_t VertexFormat::GetStreamCount() const
{
    uint32_t count = 0;
    for (const VertexChannelsDesc::Channel& channel : m_Channels.channels)
        if (channel.dimension != 0)
            count = std::max<uint32_t>(count, channel.stream + 1u);
    return count;
}

VertexChannelsDesc VertexFormat::BuildDeclarationChannels(uint32_t wantedChannels, const VertexFormat* second) const
{
    uint32_t streamCount = GetStreamCount();
    VertexChannelsDesc secondChannels;
    if (second != nullptr)
    {
        // The second format's streams follow this one's.
        secondChannels = second->m_Channels;
        // Absent channels keep their stream number, as it has no meaning. With two streams in this
        // format, stream 0 of the second becomes stream 2.
        for (VertexChannelsDesc::Channel& channel : secondChannels.channels)
            if (channel.dimension != 0)
                channel.stream = static_cast<uint8_t>(channel.stream + streamCount);
        streamCount += second->GetStreamCount();
    }
    const uint32_t defaultable = GetGraphicsCaps().autoVertexChannels;
    // Stream numbers are handed out only when a default is first needed, so a declaration without
    // gaps gets no extra stream. Here -1 means not yet assigned.
    int defaultStreams[2] = {-1, -1};
    VertexChannelsDesc result;
    const VertexChannelsDesc::Channel* lastTexCoord = nullptr;
    // The bound ends the loop after the highest wanted bit: for 0x09 it visits channels 0 to 3,
    // and for 0 none.
    for (int i = 0; i < kVertexChannelCount && (1u << i) <= wantedChannels; ++i)
    {
        const VertexChannelsDesc::Channel* channel = &m_Channels.channels[i];
        // Where both formats have the channel, the second one wins.
        if (second != nullptr && secondChannels.channels[i].dimension != 0)
            channel = &secondChannels.channels[i];
        const bool present = channel->dimension != 0;
        // Noted before the wanted test, so a texture coordinate that was not asked for can still
        // feed a later one: with only channel 3 present, wanting 0x30 gives channels 4 and 5 the
        // place of channel 3.
        if (present && IsTexCoordChannel(i))
            lastTexCoord = channel;
        if (((wantedChannels >> i) & 1u) == 0)
            continue;
        if (present)
            result.channels[i] = *channel;
        else if (IsTexCoordChannel(i) && lastTexCoord != nullptr)
            result.channels[i] = *lastTexCoord;
        else if ((defaultable >> i) & 1u)
        {
            int& stream = defaultStreams[GetDefaultStreamSlot(i)];
            if (stream < 0)
                stream = static_cast<int>(streamCount++);
            result.channels[i] = {static_cast<uint8_t>(stream), kDefaultStreamOffsets[i], kChannelFormatUNorm8, 4};
        }
    }
    return result;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t wantedChannels, const VertexFormat* second)
{
    // Masking comes before the key is built, so requests that differ only in channels nothing can
    // feed share one entry.
    wantedChannels &= m_AvailableChannels | GetGraphicsCaps().autoVertexChannels | kVertexTexCoordChannels;
    // The second format's id fills the high half: id 3 with mask 0x0B gives 0x30000000B. Ids from
    // the cache start at 1, so such a key never equals one without a second format.
    const uint64_t key =
        second != nullptr ? (static_cast<uint64_t>(second->m_Id) << 32) | wantedChannels : wantedChannels;
    auto at = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                               [](const CachedDeclaration& entry, uint64_t k) { return entry.key < k; });
    if (at != m_Declarations.end() && at->key == key)
        return at->declaration;
    return CreateVertexDeclaration(wantedChannels, second, key, static_cast<size_t>(at - m_Declarations.begin()));
}

// Apart from the lookup, which draws run every time, so that the lookup
// stays a small leaf function.
[[gnu::noinline]] VertexDeclaration* VertexFormat::CreateVertexDeclaration(uint32_t wantedChannels,
                                                                           const VertexFormat* second, uint64_t key,
                                                                           size_t position)
{
    // The position is where lower_bound stopped, so inserting there keeps the list sorted, which
    // the binary search relies on.
    const auto at = m_Declarations.begin() + static_cast<std::ptrdiff_t>(position);
    GfxDevice* device = m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    VertexDeclaration* declaration =
        device != nullptr ? device->GetVertexDeclaration(BuildDeclarationChannels(wantedChannels, second)) : nullptr;
    m_Declarations.insert(at, {key, declaration});
    return declaration;
}

VertexFormatCache::VertexFormatCache()
    : m_Formats(BytewiseLess<VertexChannelsDesc>(),
                LabeledAllocator<std::pair<const VertexChannelsDesc, VertexFormat>>(kMemGeometry))
{
}

VertexFormat* VertexFormatCache::GetVertexFormat(const VertexChannelsDesc& channels)
{
    auto at = m_Formats.lower_bound(channels);
    // Not less in either direction means equal. The format is built in place because it cannot be
    // copied, and map nodes do not move, which keeps earlier pointers valid.
    if (at == m_Formats.end() || m_Formats.key_comp()(channels, at->first))
        at = m_Formats.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(channels),
                                    std::forward_as_tuple(++m_NextId, channels));
    return &at->second;
}

VertexFormatCache* GetVertexFormatCache()
{
    return g_MeshVertexFormatManager.Get();
}

void ResolveStaticVertexFormats()
{
    SetVertexFormatQueries(&kMeshVertexFormatQueries);
    StaticVertexFormat::ResolveAll(
        [](uint32_t channelMask) -> VertexFormat*
        {
            VertexFormatCache* cache = GetVertexFormatCache();
            if (cache == nullptr)
                return nullptr;
            // CalculateVertexChannels leaves absent channels untouched, and the whole descriptor
            // is the cache key, so their contents count too.
            VertexChannelsDesc channels;
            CalculateVertexChannels(channelMask, kDefaultChannelFormats, channels.channels);
            return cache->GetVertexFormat(channels);
        });
}
