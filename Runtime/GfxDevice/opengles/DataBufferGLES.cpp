/*
 * Wraps GL buffer objects, recycles them by frame and keeps CPU copies of uniform blocks on top of
 * them. A buffer goes from the pool to its user and back through ReleaseBuffer, which holds it on
 * a pending list until the GPU has finished the last frame recorded by RecordUse. AdvanceFrame,
 * called once at the end of a frame, learns which frames are complete, moves finished buffers to
 * free lists sorted by size and now and then deletes idle ones. Buffers keep a reference to their
 * pool and read its frame counters, so the pool must outlive them.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"

#include <algorithm>
#include <cstring>

namespace
{
// Indexed by usage, so the order has to follow the usage numbers and each new usage needs an
// entry.
const uint32_t kUsageHints[kDataBufferUsageCount] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,
                                                     GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW,
                                                     GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};

DataBufferPoolGLES* g_Pool = nullptr;
} // namespace

// No GL object is made here unless the buffer is to be cleared; otherwise the name stays 0 until
// the first Allocate.
DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, int32_t size, int32_t usage, bool clear)
    : m_Pool(pool), m_Size(size), m_Usage(usage)
{
    if (usage < 0 || usage >= kDataBufferUsageCount)
    {
        // The invalid usage is kept in m_Usage; InsertFree later recognizes it and deletes the
        // buffer instead of listing it.
        ConsolePrintf("ERROR: Invalid DataBufferGLES usage: %d", usage);
        m_UsageHint = GL_DYNAMIC_DRAW;
    }
    else
        m_UsageHint = kUsageHints[usage];
    if (clear)
    {
        // Clearing works on the GL name, so the storage has to exist first.
        Allocate(size, nullptr);
        ClearContents();
    }
}

void DataBufferGLES::ClearContents()
{
    GLApi& api = *GetCurrentGLApi();
    if (GetGLCaps().hasClearBufferObject)
        api.ClearBuffer(m_Name, GetTarget());
    else
        api.ClearBufferSubData(m_Name, GetTarget(), m_Size);
}

DataBufferGLES::~DataBufferGLES()
{
    // A buffer that was not allocated, or whose name was forgotten, is deleted without touching
    // GL.
    if (m_Name != 0)
        GetCurrentGLApi()->DeleteBuffer(m_Name);
}

int32_t DataBufferGLES::GetTarget() const
{
    const GraphicsCapsGL& gl = GetGLCaps();
    const int32_t copyTarget = gl.bufferUploadTarget;
    // The workaround keeps vertex and index data on their own binding targets; without it they
    // share the upload target with the other usages.
    if (m_Usage <= 2)
        return gl.maliBufferTargetWorkaround ? kGLBufferArray : copyTarget;
    if (m_Usage >= 4 && m_Usage <= 6)
        return gl.maliBufferTargetWorkaround ? kGLBufferElementArray : copyTarget;
    // An invalid usage has no target of its own; the upload target serves.
    return copyTarget;
}

void DataBufferGLES::Allocate(int32_t size, const void* data)
{
    GLApi& api = *GetCurrentGLApi();
    if (m_Name != 0)
        api.RecreateBuffer(m_Name, GetTarget(), size, data, m_UsageHint);
    else
        m_Name = api.CreateBuffer(GetTarget(), size, data, m_UsageHint);
    // The size follows the request even when it is smaller than before.
    m_Size = size;
    m_AllocationFrame = static_cast<int32_t>(m_Pool.GetFrame());
    m_Allocated = 1;
}

void DataBufferGLES::EnsureSize(int32_t size)
{
    // Does not shrink: 1024 allocated bytes stay when 800 are asked for. Growing allocates with
    // null data, so earlier contents are not carried over.
    if (m_Allocated && m_Size >= size)
        return;
    Allocate(size, nullptr);
}

void DataBufferGLES::Upload(int32_t offset, int32_t size, const void* data)
{
    if (!m_Allocated)
    {
        // A first upload that covers the whole buffer hands its data over with the allocation. A
        // partial one allocates everything first: 800 bytes into a buffer of 1200 reserve 1200,
        // then write 0 to 799.
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            return;
        }
        Allocate(m_Size, nullptr);
    }
    // Null data reserves storage and writes nothing.
    if (data != nullptr)
        GetCurrentGLApi()->UploadBufferSubData(m_Name, GetTarget(), offset, size, data);
    RecordUpdate();
}

void* DataBufferGLES::Map(int32_t offset, int32_t size, uint32_t access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    // Remembered for Unmap, which must not count a read as an update.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return GetCurrentGLApi()->MapBuffer(m_Name, GetTarget(), offset, size, access);
}

void DataBufferGLES::FlushMappedRange(int32_t offset, int32_t size)
{
    if (GetGLCaps().hasMapBufferRange)
        GetCurrentGLApi()->FlushMappedBuffer(m_Name, GetTarget(), offset, size);
}

void DataBufferGLES::Unmap()
{
    GetCurrentGLApi()->UnmapBuffer(m_Name, GetTarget());
    if (!m_MappedReadOnly)
        RecordUpdate();
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, int32_t sourceOffset, int32_t destinationOffset, int32_t size)
{
    // Only the destination is allocated on demand; the source's name is used as it stands, so the
    // source must already have storage.
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    GetCurrentGLApi()->CopyBufferSubData(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
    RecordUpdate();
}

void DataBufferGLES::RecordUpdate()
{
    m_UpdateFrame = static_cast<int32_t>(m_Pool.GetFrame());
}

void DataBufferGLES::RecordUse()
{
    m_LastUseFrame = static_cast<int32_t>(m_Pool.GetFrame());
}

bool DataBufferGLES::IsInFlight() const
{
    const uint32_t lastUse = static_cast<uint32_t>(m_LastUseFrame);
    // Last used in frame 7, with frame 9 current, a buffer is in flight while the last completed
    // frame is 6 and free once it is 7. A buffer without a recorded use has frame 0 and so is not
    // in flight.
    return m_Pool.GetFrame() >= lastUse && m_Pool.GetLastCompletedFrame() < lastUse;
}

// ---------------------------------------------------------------------------

DataBufferPoolGLES& DataBufferPoolGLES::Get()
{
    if (g_Pool == nullptr)
        g_Pool = new DataBufferPoolGLES();
    return *g_Pool;
}

void DataBufferPoolGLES::DestroyInstance()
{
    // Deletes the buffers on the pool's lists. Those still handed out refer to this pool and have
    // to be released before. A later Get makes a new pool.
    delete g_Pool;
    g_Pool = nullptr;
}

DataBufferPoolGLES::~DataBufferPoolGLES()
{
    DeleteAll();
}

DataBufferGLES* DataBufferPoolGLES::GetBuffer(int32_t size, int32_t usage, bool clear)
{
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        std::vector<DataBufferGLES*>& list = m_Free[usage];
        // The list is sorted by size, so this finds the smallest buffer that fits.
        const auto found = std::lower_bound(list.begin(), list.end(), size,
                                            [](const DataBufferGLES* b, int32_t s) { return b->GetSize() < s; });
        // Less than one and a half times the size is accepted: a request for 1000 takes up to
        // 1499. The caller may thus get a larger buffer, with old contents unless it asked for a
        // clear.
        if (found != list.end() && (*found)->GetSize() < size * 3 / 2)
        {
            DataBufferGLES* buffer = *found;
            list.erase(found);
            if (clear)
            {
                // A buffer can come back to the list without ever having had storage.
                buffer->EnsureSize(buffer->GetSize());
                buffer->ClearContents();
            }
            return buffer;
        }
    }
    return new DataBufferGLES(*this, size, usage, clear);
}

void DataBufferPoolGLES::InsertFree(DataBufferGLES* buffer)
{
    const int32_t usage = buffer->GetUsage();
    if (usage < 0 || usage >= kDataBufferUsageCount)
    {
        delete buffer;
        return;
    }
    std::vector<DataBufferGLES*>& list = m_Free[usage];
    // Keeps the ascending order that the binary search in GetBuffer depends on; equal sizes go
    // behind those already there.
    const auto at = std::upper_bound(list.begin(), list.end(), buffer->GetSize(),
                                     [](int32_t s, const DataBufferGLES* b) { return s < b->GetSize(); });
    list.insert(at, buffer);
}

// Ownership passes to the pool, so a buffer must be released once and not used afterwards.
void DataBufferPoolGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInFlight())
        m_Pending.push_back(buffer);
    else
        InsertFree(buffer);
}

void DataBufferPoolGLES::AdvanceFrame()
{
    // Without fences the completed frame trails the current one by a fixed four, from the starting
    // values 4 and 0: a buffer used in frame 4 is free again when frame 8 begins.
    if (GetGLCaps().hasFenceSync)
    {
        GLApi& api = *GetCurrentGLApi();
        size_t done = 0;
        // A timeout of 0 polls without blocking. Fences are queued in frame order, so the loop
        // stops at the first unfinished one: with 5 and 6 signalled and 7 not, the completed frame
        // becomes 6.
        while (done < m_Fences.size() &&
               api.glClientWaitSync(static_cast<GLsync>(m_Fences[done].sync), 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_LastCompletedFrame = m_Fences[done].frame;
            api.glDeleteSync(static_cast<GLsync>(m_Fences[done].sync));
            ++done;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + static_cast<std::ptrdiff_t>(done));
        // Has to come before the frame counter moves on, as the fence closes the frame that is
        // ending.
        m_Fences.push_back({api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_Frame});
    }
    else
        ++m_LastCompletedFrame;
    ++m_Frame;
    // Runs after the completed frame is updated, so buffers freed by it return at once, and before
    // trimming, which then sees them too.
    RecyclePending();
    if (m_Frame % 10 == 0)
        TrimFreeBuffers();
}

void DataBufferPoolGLES::RecyclePending()
{
    for (size_t i = 0; i < m_Pending.size();)
    {
        if (m_Pending[i]->IsInFlight())
        {
            ++i;
            continue;
        }
        DataBufferGLES* buffer = m_Pending[i];
        // The last element fills the gap, as the pending order does not matter. The index stays
        // put so that the moved element is checked next.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        InsertFree(buffer);
    }
}

void DataBufferPoolGLES::TrimFreeBuffers()
{
    for (std::vector<DataBufferGLES*>& list : m_Free)
    {
        for (size_t i = 0; i < list.size();)
        {
            DataBufferGLES* buffer = list[i];
            const uint32_t idle = m_Frame - static_cast<uint32_t>(buffer->GetLastUseFrame());
            // Large buffers go sooner: each 6000 bytes count as one idle frame, up to 50. Below
            // 6000 bytes a buffer lasts 59 idle frames, one of 60000 bytes 49, and one of 300000
            // or more 9.
            const uint32_t sizeBonus = static_cast<uint32_t>(std::min(buffer->GetSize() / 6000, 50));
            if (idle + sizeBonus >= 59 && !buffer->IsInFlight())
            {
                // Erased in place rather than swapped with the last, because the free list must
                // stay sorted.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                delete buffer;
            }
            else
                ++i;
        }
    }
}

void DataBufferPoolGLES::DeleteAll()
{
    for (DataBufferGLES* buffer : m_Pending)
        delete buffer;
    m_Pending.clear();
    for (std::vector<DataBufferGLES*>& list : m_Free)
    {
        for (DataBufferGLES* buffer : list)
            delete buffer;
        list.clear();
    }
    // There may be no current GL layer any more at teardown; the fences are then just dropped.
    GLApi* api = GetCurrentGLApi();
    for (const Fence& fence : m_Fences)
        if (api != nullptr && api->glDeleteSync != nullptr)
            api->glDeleteSync(static_cast<GLsync>(fence.sync));
    m_Fences.clear();
}

// For a lost context: names are cleared before the delete so that the destructor makes no GL call,
// and the fences are dropped without deleting their sync objects.
void DataBufferPoolGLES::ForgetAll()
{
    for (DataBufferGLES* buffer : m_Pending)
    {
        buffer->ForgetName();
        delete buffer;
    }
    m_Pending.clear();
    for (std::vector<DataBufferGLES*>& list : m_Free)
    {
        for (DataBufferGLES* buffer : list)
        {
            buffer->ForgetName();
            delete buffer;
        }
        list.clear();
    }
    m_Fences.clear();
}

// ---------------------------------------------------------------------------

void ConstantBufferSetGLES::Add(uint32_t nameID, int32_t size, const void* data)
{
    // Name 5 with size 64 gives 0x00400005. The key holds 16 bits of each, so it tells names and
    // sizes apart below 65536.
    const uint32_t key = Key(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            // A block already present takes the new data; null leaves its contents alone.
            if (data != nullptr)
            {
                std::memcpy(m_Entries[i].data.data(), data, static_cast<size_t>(size));
                m_Entries[i].dirty = 1;
            }
            return;
        }
    Entry entry;
    // Zero-filled, so a block added without data starts as zeros.
    entry.data.assign(static_cast<size_t>(size), 0);
    if (data != nullptr)
        std::memcpy(entry.data.data(), data, static_cast<size_t>(size));
    entry.buffer = DataBufferPoolGLES::Get().GetBuffer(size, 8, false);
    entry.bindPoint = -1;
    // The pooled buffer may hold another block's old bytes, so the first UploadAndBind has to fill
    // it.
    entry.dirty = 1;
    // Keys and entries are parallel arrays; an index found in one is used in the other.
    m_Keys.push_back(key);
    m_Entries.push_back(std::move(entry));
}

int32_t ConstantBufferSetGLES::Find(uint32_t nameID, int32_t bindPoint, int32_t size)
{
    const uint32_t key = Key(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            // A negative bind point is a pure lookup and keeps the one set before.
            if (bindPoint >= 0)
                m_Entries[i].bindPoint = static_cast<int16_t>(bindPoint);
            // Entries are only appended, so the index stays valid until Clear.
            return static_cast<int32_t>(i);
        }
    return -1;
}

void ConstantBufferSetGLES::Update(int32_t index, int32_t offset, const void* data, int32_t size)
{
    // The index must come from a successful Find, and offset plus size must stay within the block;
    // neither is checked here.
    Entry& entry = m_Entries[static_cast<size_t>(index)];
    uint8_t* target = entry.data.data() + offset;
    // Writing equal bytes leaves the block as it is and saves an upload.
    if (std::memcmp(target, data, static_cast<size_t>(size)) == 0)
        return;
    std::memcpy(target, data, static_cast<size_t>(size));
    entry.dirty = 1;
}

void ConstantBufferSetGLES::UploadAndBind()
{
    GLApi& api = *GetCurrentGLApi();
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    for (Entry& entry : m_Entries)
    {
        if (entry.dirty)
        {
            const int32_t size = static_cast<int32_t>(entry.data.size());
            // A block the GPU may still read gets a fresh buffer instead of a stall.
            if (entry.buffer->IsInFlight())
            {
                pool.ReleaseBuffer(entry.buffer);
                entry.buffer = pool.GetBuffer(size, 8, false);
            }
            // The whole block is uploaded, since a buffer just exchanged has none of the earlier
            // values.
            entry.buffer->Upload(0, size, entry.data.data());
            entry.dirty = 0;
        }
        // Bound after the upload, because an exchange changes the GL name. Blocks without a bind
        // point are uploaded but not bound.
        if (entry.bindPoint >= 0)
            api.BindUniformBuffer(entry.bindPoint, entry.buffer->GetName());
    }
}

// Data and dirty flags survive; a block is bound again once Find gives it a point.
void ConstantBufferSetGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.bindPoint = -1;
}

void ConstantBufferSetGLES::RecordUse()
{
    for (Entry& entry : m_Entries)
        if (entry.bindPoint >= 0)
            entry.buffer->RecordUse();
}

void ConstantBufferSetGLES::Clear()
{
    // An empty set must not call Get, which would make a new pool if the set is destroyed after
    // the pool. A set with entries has to be cleared before that.
    if (!m_Entries.empty())
    {
        DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
        for (Entry& entry : m_Entries)
            pool.ReleaseBuffer(entry.buffer);
    }
    m_Entries.clear();
    m_Keys.clear();
}
