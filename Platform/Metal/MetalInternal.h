#pragma once

// Shared between the stand-in's sources; not for its users.

#include "Platform/Metal/Metal.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace mtl::detail
{
void ReportValidationError(const std::string& message);

// How a pixel format lays out its data. Uncompressed formats are 1x1 blocks.
enum class ComponentKind
{
    None, // packed, compressed, integer: no per-component arithmetic
    Unorm8,
    Unorm16,
    Float16,
    Float32,
};
struct FormatInfo
{
    bool known = false;
    uint32_t blockWidth = 1, blockHeight = 1, bytesPerBlock = 0;
    ComponentKind kind = ComponentKind::None;
    uint32_t components = 0;
    bool srgb = false;
    bool compressed() const { return blockWidth > 1 || blockHeight > 1; }
};
FormatInfo GetFormatInfo(uint32_t format);
size_t BlockColumns(const FormatInfo& info, size_t width);
size_t BlockRows(const FormatInfo& info, size_t height);

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

// Writes one pixel of format holding the clear colour; false when the format
// has no colour conversion here.
bool EncodeClearColor(uint32_t format, const MTLClearColor& color, uint8_t* pixel);

uint64_t HashBytes(const uint8_t* bytes, size_t size);

// Work a committed command buffer runs, in encoding order.
using Work = std::function<void(uint64_t commandBufferNumber)>;
void AddWork(MTLCommandBuffer* buffer, Work work);
// An encoder of the buffer opens or ends; false (and a validation error) when
// one is already open.
bool BeginEncoder(MTLCommandBuffer* buffer, const MTLObject* encoder);
void EndEncoder(MTLCommandBuffer* buffer, const MTLObject* encoder);
void RecordDraw(MTLDevice* device, MTLDrawRecord record);
size_t ConstantHashWindow(const MTLDevice* device);
bool RecordsDraws(const MTLDevice* device);
bool IsDeterministic(const MTLDevice* device);
// A committed command buffer presents the drawable.
void DrawablePresented(CAMetalDrawable* drawable);
// The GPU timeline's lock and the condition it signals after each completion.
std::mutex& TimelineMutex();
std::condition_variable& TimelineDone();

// Retains on copy; for work items that must keep objects alive until commit.
template <class T> class Ref
{
public:
    Ref() = default;
    explicit Ref(T* object) : m_Object(object) { MTLObject::retain(m_Object); }
    Ref(const Ref& other) : Ref(other.m_Object) {}
    Ref& operator=(const Ref& other)
    {
        MTLAssign(&m_Object, other.m_Object);
        return *this;
    }
    ~Ref() { MTLObject::release(m_Object); }
    T* get() const { return m_Object; }
    // Holds object instead; the same object again changes no count.
    void reset(T* object)
    {
        if (object != m_Object)
            MTLAssign(&m_Object, object);
    }

private:
    T* m_Object = nullptr;
};
} // namespace mtl::detail

struct MTLDevice::State
{
    MTLStandInDeviceConfig config;
    std::atomic<uint64_t> committed{0};
    std::atomic<uint64_t> completed{0};
    std::mutex mutex;
    // Deterministic mode: committed buffers waiting for CompleteUpTo (retained).
    std::deque<MTLCommandBuffer*> pending;
    struct Diagnostic
    {
        bool isError;
        std::string description, reason;
    };
    std::deque<Diagnostic> diagnostics;
    std::vector<MTLDrawRecord> draws;
    bool recordDraws = true;
    size_t constantHashWindow = 1024;
};
