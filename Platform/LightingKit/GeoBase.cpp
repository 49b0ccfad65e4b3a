/*
 * Provides the kit's memory, error reports and input reading. GeoAlloc and GeoFree look up the
 * installed allocator on every call and use a default one when none is set, so a block must be
 * freed while the allocator it came from is still in effect. Fields are read from a stream or from
 * a block already in memory, and the texture loader reads its dimensions and texels from a stream
 * before copying the texels into kit memory.
 */
#include "Platform/LightingKit/GeoBase.h"
#include "Platform/LightingKit/KitStreamRead.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Geo
{
namespace
{
void* DefaultKitAllocate(size_t size, size_t alignment, void*)
{
    if (alignment < 16)
        alignment = 16;
    // Refuses sizes for which the rounding below would wrap around.
    if (size > std::numeric_limits<size_t>::max() - alignment)
        return nullptr;
    // aligned_alloc expects a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16 * 16
    // = 32. A request for zero bytes takes one alignment unit, so it still gets a real block.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void DefaultKitFree(void* memory, void*)
{
    std::free(memory);
}

AnsiAllocator& FallbackKitAllocator()
{
    // Built on first use, so allocations made while other static objects are being constructed
    // already find it.
    static AnsiAllocator allocator;
    return allocator;
}

std::atomic<IAllocator*> s_InstalledKitAllocator{nullptr};

std::mutex s_KitMessageLock;
MessageHandler s_KitMessageHandler = nullptr;
void* s_KitMessageUser = nullptr;
} // namespace

AnsiAllocator::AnsiAllocator(AllocateFunction allocate, FreeFunction free, void* user)
    : m_Allocate(allocate ? allocate : &DefaultKitAllocate), m_Free(free ? free : &DefaultKitFree), m_User(user)
{
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment)
{
    return m_Allocate(size, alignment < 16 ? 16 : alignment, m_User);
}

void AnsiAllocator::Free(void* memory)
{
    if (memory != nullptr)
        m_Free(memory, m_User);
}

void InstallAllocator(IAllocator* allocator)
{
    // Pairs with the acquire load in GetInstalledAllocator: a thread that sees the pointer also
    // sees the allocator as it was set up before installation.
    s_InstalledKitAllocator.store(allocator, std::memory_order_release);
}

IAllocator* GetInstalledAllocator()
{
    return s_InstalledKitAllocator.load(std::memory_order_acquire);
}

void* GeoAlloc(size_t size, size_t alignment)
{
    IAllocator* allocator = GetInstalledAllocator();
    return (allocator ? *allocator : FallbackKitAllocator()).Allocate(size, alignment < 16 ? 16 : alignment);
}

void GeoFree(void* memory)
{
    if (memory == nullptr)
        return;
    IAllocator* allocator = GetInstalledAllocator();
    (allocator ? *allocator : FallbackKitAllocator()).Free(memory);
}

void SetMessageHandler(MessageHandler handler, void* user)
{
    std::lock_guard<std::mutex> lock(s_KitMessageLock);
    s_KitMessageHandler = handler;
    s_KitMessageUser = user;
}

void ReportError(const char* message)
{
    MessageHandler handler;
    void* user;
    {
        std::lock_guard<std::mutex> lock(s_KitMessageLock);
        handler = s_KitMessageHandler;
        user = s_KitMessageUser;
    }
    // Called outside the lock, so a handler may itself report or change the handler without
    // deadlocking. A report already under way can still reach the old handler after
    // SetMessageHandler returns, so its user data must outlive such calls.
    if (handler != nullptr)
        handler(message, user);
    else
        std::fprintf(stderr, "%s\n", message);
}

// ---- Memory stream -------------------------------------------------------

u64 GeoMemoryStream::Read(void* data, u64 size, u64 count)
{
    if (size == 0 || count == 0)
        return 0;
    const u64 left = m_Size - m_Position;
    // Dividing avoids the overflow that size * count could cause. With 10 bytes left, five items
    // of 4 give two whole items: 8 bytes move and the ok flag is cleared.
    const u64 whole = left / size < count ? left / size : count;
    if (whole > 0)
        std::memcpy(data, m_Data + m_Position, size_t(whole * size));
    m_Position += size_t(whole * size);
    if (whole < count)
        m_Ok = false;
    return whole;
}

bool GeoMemoryStream::Seek(s64 position)
{
    // The end itself is a valid position. A refused seek changes nothing, and a successful one
    // doesn't restore the ok flag.
    if (position < 0 || u64(position) > m_Size)
        return false;
    m_Position = size_t(position);
    return true;
}

// ---- Stream helpers ------------------------------------------------------

bool ReadStreamU32(IGeoStream& stream, u32& value)
{
    u8 b[4];
    if (stream.Read(b, 4, 1) != 1)
        return false;
    value = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    return true;
}

bool ReadStreamBytes(IGeoStream& stream, u64 length, GeoBytes& out)
{
    // Grow with what has arrived, never with what the length claims.
    const u64 kStep = 64 * 1024;
    out.clear();
    u64 done = 0;
    while (done < length)
    {
        const u64 step = length - done < kStep ? length - done : kStep;
        // Capacity doubles but is capped at the claimed length: for 200000 bytes it goes 65536,
        // 131072, then 200000 instead of 262144.
        if (out.capacity() < done + step)
        {
            u64 want = out.capacity() * 2;
            if (want < done + step)
                want = done + step;
            if (want > length)
                want = length;
            out.reserve(size_t(want));
        }
        out.resize(size_t(done + step));
        // On a short read out keeps its grown size, including bytes that never arrived, so its
        // contents count only when the result is true.
        if (stream.Read(out.data() + done, 1, step) != step)
            return false;
        done += step;
    }
    return true;
}

bool BlockReader::U32(u32& v)
{
    // m_Pos never exceeds m_Size, so the subtraction can't wrap; a failed read leaves the position
    // where it was.
    if (m_Size - m_Pos < 4)
        return false;
    const u8* b = m_Data + m_Pos;
    v = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    m_Pos += 4;
    return true;
}

bool BlockReader::S32(s32& v)
{
    u32 u;
    if (!U32(u))
        return false;
    v = s32(u);
    return true;
}

bool BlockReader::F32(float& v)
{
    u32 u;
    if (!U32(u))
        return false;
    std::memcpy(&v, &u, 4);
    return true;
}

bool BlockReader::Guid(GeoGuid& g)
{
    return U32(g.A) && U32(g.B) && U32(g.C) && U32(g.D);
}

// ---- RGBX texture --------------------------------------------------------

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    return GeoNew<GeoRGBXTexture>();
}

void GeoRGBXTexture::Release()
{
    GeoDelete(this);
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    Clear();
}

void GeoRGBXTexture::Clear()
{
    GeoFree(m_Texels);
    m_Texels = nullptr;
    m_Width = 0;
    m_Height = 0;
}

bool GeoRGBXTexture::Load(IGeoStream& stream, s32)
{
    // Emptying first means that every early return below leaves a 0 × 0 texture without texels.
    Clear();
    u32 width = 0, height = 0;
    if (!ReadStreamU32(stream, width) || !ReadStreamU32(stream, height))
        return false;
    // Both dimensions must fit s32. This bound also keeps width * height * 4 just below 2^64, so
    // the product can't wrap.
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return false;
    const u64 bytes = u64(width) * height * 4;
    GeoBytes texels;
    if (!ReadStreamBytes(stream, bytes, texels) || !stream.IsOk())
        return false;
    if (bytes > 0)
    {
        m_Texels = static_cast<u8*>(GeoAlloc(size_t(bytes)));
        if (m_Texels == nullptr)
            return false;
        std::memcpy(m_Texels, texels.data(), size_t(bytes));
    }
    // Set only once the texels are held. A zero dimension also succeeds, with a null texel
    // pointer.
    m_Width = s32(width);
    m_Height = s32(height);
    return true;
}
} // namespace Geo
