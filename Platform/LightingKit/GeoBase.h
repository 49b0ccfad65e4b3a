#pragma once

// Base services of the lighting kit: integer types, GUIDs, the releasable
// base, the allocator every kit allocation goes through, the message sink,
// the stream interface the readers read from, and RGBX textures.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace Geo
{
using s32 = int32_t;
using u32 = uint32_t;
using s64 = int64_t;
using u64 = uint64_t;
using u8 = uint8_t;

// A 128-bit identity. Ordered as two unsigned 64-bit words (A | B << 32
// first, then C | D << 32), the order the engine sorts its hashes in.
struct GeoGuid
{
    u32 A = 0, B = 0, C = 0, D = 0;

    u64 First() const { return u64(A) | (u64(B) << 32); }
    u64 Second() const { return u64(C) | (u64(D) << 32); }
    static GeoGuid FromWords(u64 first, u64 second)
    {
        GeoGuid g;
        g.A = u32(first);
        g.B = u32(first >> 32);
        g.C = u32(second);
        g.D = u32(second >> 32);
        return g;
    }
    bool IsZero() const { return (A | B | C | D) == 0; }
    friend bool operator==(const GeoGuid& a, const GeoGuid& b) { return a.A == b.A && a.B == b.B && a.C == b.C && a.D == b.D; }
    friend bool operator!=(const GeoGuid& a, const GeoGuid& b) { return !(a == b); }
    friend bool operator<(const GeoGuid& a, const GeoGuid& b)
    {
        return a.First() != b.First() ? a.First() < b.First() : a.Second() < b.Second();
    }
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is 16 bytes");

// Objects the kit hands out are given back through their own Release.
class IGeoReleasable
{
public:
    virtual void Release() = 0;
    virtual ~IGeoReleasable() = default;
};

// ---- Memory --------------------------------------------------------------

// Everything the kit allocates comes from the installed allocator, at least
// 16-byte aligned.
class IAllocator
{
public:
    virtual ~IAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* memory) = 0;
};

using AllocateFunction = void* (*)(size_t size, size_t alignment, void* user);
using FreeFunction = void (*)(void* memory, void* user);

// Forwards to the functions its creator hands it; by default aligned malloc
// and free.
class AnsiAllocator : public IAllocator
{
public:
    explicit AnsiAllocator(AllocateFunction allocate = nullptr, FreeFunction free = nullptr, void* user = nullptr);
    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* memory) override;

private:
    AllocateFunction m_Allocate;
    FreeFunction m_Free;
    void* m_User;
};

// Installs the kit's allocator; null uninstalls it, and the kit falls back to
// a default AnsiAllocator. The caller keeps the allocator alive while it is
// installed and while memory it gave out is live.
void InstallAllocator(IAllocator* allocator);
IAllocator* GetInstalledAllocator();

void* GeoAlloc(size_t size, size_t alignment = 16);
void GeoFree(void* memory);

template <class T, class... Args> T* GeoNew(Args&&... args)
{
    void* memory = GeoAlloc(sizeof(T), alignof(T) > 16 ? alignof(T) : 16);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T> void GeoDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    GeoFree(object);
}

// Standard-container allocator over the kit's allocator.
template <class T> struct GeoStlAllocator
{
    using value_type = T;
    GeoStlAllocator() = default;
    template <class U> GeoStlAllocator(const GeoStlAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* p = GeoAlloc(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { GeoFree(p); }
    template <class U> bool operator==(const GeoStlAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const GeoStlAllocator<U>&) const { return false; }
};

// ---- Messages ------------------------------------------------------------

// The kit's reports ("ReadRadSystemCore failed : corrupt data") go to the
// handler; without one they go to stderr.
using MessageHandler = void (*)(const char* message, void* user);
void SetMessageHandler(MessageHandler handler, void* user);
void ReportError(const char* message);

// ---- Streams -------------------------------------------------------------

// What the kit's readers read from. Read returns the number of whole items
// moved; a failure clears IsOk for good.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    virtual u64 Write(const void* data, u64 size, u64 count) = 0;
    virtual u64 Read(void* data, u64 size, u64 count) = 0;
    // Pushes buffered writes on; streams without a buffer keep this.
    virtual bool Flush() { return true; }
    virtual s64 Tell() = 0;
    virtual bool Seek(s64 position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
};

// A stream over bytes in memory (the writer's output, fuzz input). Reading
// past the end moves what is there and clears the ok flag.
class GeoMemoryStream : public IGeoStream
{
public:
    GeoMemoryStream(const void* data, size_t size) : m_Data(static_cast<const u8*>(data)), m_Size(data ? size : 0) {}
    u64 Write(const void*, u64, u64) override
    {
        m_Ok = false;
        return 0;
    }
    u64 Read(void* data, u64 size, u64 count) override;
    s64 Tell() override { return s64(m_Position); }
    bool Seek(s64 position) override;
    bool IsEof() override { return m_Position >= m_Size; }
    bool IsOk() override { return m_Ok; }

private:
    const u8* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Ok = true;
};

// ---- RGBX textures -------------------------------------------------------

// Width × height texels of 4 bytes (red, green, blue, unused). Serialised
// form: u32 width, u32 height, then the texels row after row.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    // An empty texture from the kit's allocator.
    static GeoRGBXTexture* Create();
    void Release() override;

    // Reads the serialised form; mipLevel -1 (the only one) takes the whole
    // texture. False on a short or failed read (the texture is left empty).
    bool Load(IGeoStream& stream, s32 mipLevel);

    s32 GetWidth() const { return m_Width; }
    s32 GetHeight() const { return m_Height; }
    const u8* GetTexels() const { return m_Texels; }

    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override;

private:
    void Clear();

    s32 m_Width = 0;
    s32 m_Height = 0;
    u8* m_Texels = nullptr;
};
} // namespace Geo
