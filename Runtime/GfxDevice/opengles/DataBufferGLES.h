#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class DataBufferPoolGLES;

constexpr int kDataBufferUsageCount = 11;

// One GL buffer object of the device, recycled through the pool.
// Usages: 0-2 static/dynamic/stream vertex, 3 copy vertex, 4-6
// static/dynamic/stream index, 7 unused, 8 uniform blocks, 9 compute,
// 10 the compute counter buffer.
class DataBufferGLES
{
public:
    DataBufferGLES(DataBufferPoolGLES& pool, int32_t size, int32_t usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void Allocate(int32_t size, const void* data);
    void EnsureSize(int32_t size);
    void Upload(int32_t offset, int32_t size, const void* data);
    void* Map(int32_t offset, int32_t size, uint32_t access);
    void FlushMappedRange(int32_t offset, int32_t size);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, int32_t sourceOffset, int32_t destinationOffset, int32_t size);
    // Zeroes the whole allocated buffer.
    void ClearContents();
    void RecordUpdate();
    void RecordUse();
    bool IsInFlight() const;

    uint32_t GetName() const { return m_Name; }
    int32_t GetSize() const { return m_Size; }
    int32_t GetUsage() const { return m_Usage; }
    uint32_t GetUsageHint() const { return m_UsageHint; }
    bool IsAllocated() const { return m_Allocated != 0; }
    int32_t GetLastUseFrame() const { return m_LastUseFrame; }
    int32_t GetUpdateFrame() const { return m_UpdateFrame; }
    int32_t GetAllocationFrame() const { return m_AllocationFrame; }
    // Drops the GL name without deleting it (the context is gone).
    void ForgetName() { m_Name = 0; }

private:
    int32_t GetTarget() const;

    DataBufferPoolGLES& m_Pool;
    uint32_t m_Name = 0;
    int32_t m_Size;
    int32_t m_Usage;
    uint32_t m_UsageHint;
    uint8_t m_Allocated = 0;
    uint8_t m_MappedReadOnly = 0;
    int32_t m_AllocationFrame = 0;
    int32_t m_UpdateFrame = 0;
    int32_t m_LastUseFrame = 0;
};

// Recycles buffers by the frame the GPU may still read them in.
class DataBufferPoolGLES
{
public:
    DataBufferPoolGLES() = default;
    ~DataBufferPoolGLES();
    DataBufferPoolGLES(const DataBufferPoolGLES&) = delete;
    DataBufferPoolGLES& operator=(const DataBufferPoolGLES&) = delete;

    // The process's pool, made on first use; DestroyInstance deletes it with its buffers.
    static DataBufferPoolGLES& Get();
    static void DestroyInstance();

    DataBufferGLES* GetBuffer(int32_t size, int32_t usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void AdvanceFrame();
    void RecyclePending();
    void TrimFreeBuffers();
    void DeleteAll();
    void ForgetAll();

    uint32_t GetFrame() const { return m_Frame; }
    uint32_t GetLastCompletedFrame() const { return m_LastCompletedFrame; }
    size_t GetFreeCount(int32_t usage) const { return m_Free[usage].size(); }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    void InsertFree(DataBufferGLES* buffer);

    struct Fence
    {
        void* sync;
        uint32_t frame;
    };
    uint32_t m_Frame = 4;
    std::vector<DataBufferGLES*> m_Pending;
    std::vector<DataBufferGLES*> m_Free[kDataBufferUsageCount];
    std::vector<Fence> m_Fences;
    uint32_t m_LastCompletedFrame = 0;
};

// The uniform blocks of the device's programs: a CPU copy per block that
// goes to a pooled buffer only when it changed.
class ConstantBufferSetGLES
{
public:
    ConstantBufferSetGLES() = default;
    ~ConstantBufferSetGLES() { Clear(); }
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

    void Add(uint32_t nameID, int32_t size, const void* data);
    int32_t Find(uint32_t nameID, int32_t bindPoint, int32_t size);
    void Update(int32_t index, int32_t offset, const void* data, int32_t size);
    void UploadAndBind();
    void ResetBindings();
    void RecordUse();
    void Clear();

    struct Entry
    {
        std::vector<uint8_t> data;
        DataBufferGLES* buffer;
        int16_t bindPoint;
        uint8_t dirty;
    };
    const Entry& GetEntry(int32_t index) const { return m_Entries[index]; }
    size_t GetCount() const { return m_Entries.size(); }

private:
    static uint32_t Key(uint32_t nameID, int32_t size)
    {
        return (nameID & 0xFFFFu) | (static_cast<uint32_t>(size) << 16);
    }
    std::vector<uint32_t> m_Keys;
    std::vector<Entry> m_Entries;
};
