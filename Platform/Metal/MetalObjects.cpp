// Reference counts, autorelease pools, class objects, errors, descriptors.

#include "Platform/Metal/MetalInternal.h"

#include <map>

namespace
{
// Manages object lifetime by reference count and builds the descriptors on top of it. An object
// handed to autorelease waits in the current thread's newest pool until that pool is popped, and
// the release that brings its count to zero deletes it. Descriptors own their children through
// slots that are filled on first read and changed through MTLAssign, and their destructors give
// the children back. Live-object and error counts are shared by the whole process, while pools
// belong to one thread. Descriptor classes can also be looked up by name, and a name can be marked
// missing.
std::atomic<int64_t> g_LiveObjects{0};
std::atomic<uint64_t> g_ValidationErrors{0};
// Guards only the message; the counters are atomic and need no lock.
std::mutex g_LastValidationMutex;
std::string g_LastValidationError;

// The pools of one thread: a stack of object lists. Index 0 holds what was
// autoreleased with no pool pushed; it is drained when the thread ends.
struct ThreadPools
{
    // An int does not convert implicitly to a list, so the braces pick the size constructor: this
    // starts as one empty list, not as a list holding 1. That list gives autorelease a back() to
    // push to before any pool is pushed.
    std::vector<std::vector<MTLObject*>> pools{1};
    ~ThreadPools()
    {
        while (!pools.empty())
        {
            std::vector<MTLObject*> objects = std::move(pools.back());
            pools.pop_back();
            for (MTLObject* object : objects)
                MTLObject::release(object);
        }
    }
};
// Being per thread, the pools need no lock, but a token from AutoreleasePoolPush means something
// only on the thread that got it.
thread_local ThreadPools t_Pools;

// Gives each class in the table a plain function pointer with the same signature. The caller owns
// the new object's reference.
template <class T> MTLObject* MakeInstance()
{
    return new T();
}

struct ClassTable
{
    std::mutex mutex;
    std::map<std::string, bool> missing;
};
// A local static is built on first use, and the language makes that first use safe across threads,
// so the table does not depend on the order in which globals are set up.
ClassTable& Classes()
{
    static ClassTable table;
    return table;
}

const MTLClass kDescriptorClasses[] = {
    {"MTLDepthStencilDescriptor", &MakeInstance<MTLDepthStencilDescriptor>},
    {"MTLStencilDescriptor", &MakeInstance<MTLStencilDescriptor>},
    {"MTLRenderPipelineDescriptor", &MakeInstance<MTLRenderPipelineDescriptor>},
    {"MTLRenderPipelineColorAttachmentDescriptor", &MakeInstance<MTLRenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", &MakeInstance<MTLRenderPassDescriptor>},
    // The plain attachment class stands for its colour subclass: an instance
    // of the base alone is of no use to a pass.
    {"MTLRenderPassAttachmentDescriptor", &MakeInstance<MTLRenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", &MakeInstance<MTLRenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", &MakeInstance<MTLRenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", &MakeInstance<MTLRenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", &MakeInstance<MTLSamplerDescriptor>},
    {"MTLVertexDescriptor", &MakeInstance<MTLVertexDescriptor>},
    {"MTLVertexAttributeDescriptor", &MakeInstance<MTLVertexAttributeDescriptor>},
    {"MTLVertexBufferLayoutDescriptor", &MakeInstance<MTLVertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", &MakeInstance<MTLTextureDescriptor>},
};

// Reading a slot may create its object, even through a const descriptor, so callers can set fields
// on the result without storing anything first. The slot owns the reference and the caller only
// borrows the pointer. An index of N or more gives null and, unlike in SetSlot, no validation
// error.
template <class T, size_t N> T* SlotAt(T* (&slots)[N], size_t index)
{
    if (index >= N)
        return nullptr;
    if (slots[index] == nullptr)
        slots[index] = new T();
    return slots[index];
}

// The slot retains the value, so the caller keeps its own reference. Storing null empties the
// slot, and the next SlotAt then makes a fresh default object.
template <class T, size_t N> void SetSlot(T* (&slots)[N], T* value, size_t index)
{
    if (index < N)
        MTLAssign(&slots[index], value);
    else
        mtl::detail::ReportValidationError("descriptor index out of range");
}

template <class T, size_t N> void ReleaseSlots(T* (&slots)[N])
{
    // The type is spelled out because T cannot be deduced from nullptr. Taking each slot by
    // reference lets MTLAssign clear the array entry itself.
    for (T*& slot : slots)
        MTLAssign<T>(&slot, nullptr);
}
} // namespace

// ---- objects -------------------------------------------------------------------

MTLObject::MTLObject()
{
    // Relaxed order is enough for a plain tally that no other data depends on.
    g_LiveObjects.fetch_add(1, std::memory_order_relaxed);
}

MTLObject::~MTLObject()
{
    g_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

void MTLObject::retain(MTLObject* self)
{
    if (self != nullptr)
        self->m_RetainCount.fetch_add(1, std::memory_order_relaxed);
}

void MTLObject::release(MTLObject* self)
{
    if (self == nullptr)
        return;
    // fetch_sub returns the count before the subtraction, so a previous 1 gives 0 and deletes.
    // Only this local result may decide that: reading the count again could show another thread's
    // release. The acquire-release order makes writes from other threads' earlier releases visible
    // before the destructor runs.
    const uint32_t left = self->m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete self;
}

MTLObject* MTLObject::autorelease(MTLObject* self)
{
    // The count is left alone: the caller's reference passes to the pool, which releases it later.
    // An object autoreleased twice is released twice, so it needs two references to give.
    if (self != nullptr)
        t_Pools.pools.back().push_back(self);
    return self;
}

uint32_t MTLObject::retainCount(const MTLObject* self)
{
    // A momentary value, as another thread may change the count right after the load.
    return self != nullptr ? self->m_RetainCount.load(std::memory_order_relaxed) : 0;
}

void MTLObject::setLabel(MTLObject* self, const std::string& label)
{
    if (self != nullptr)
        self->m_Label = label;
}

std::string MTLObject::label(const MTLObject* self)
{
    return self != nullptr ? self->m_Label : std::string();
}

void MTLAssign(MTLObject** slot, MTLObject* value)
{
    if (*slot == value)
        return;
    // The new value is retained before the old one is released, since the old object may hold the
    // last reference to the new one. The slot is updated in between, so a destructor run by the
    // release does not find the dying object there.
    MTLObject::retain(value);
    MTLObject* old = *slot;
    *slot = value;
    MTLObject::release(old);
}

namespace mtl
{
AutoreleasePool::AutoreleasePool() : m_Depth(AutoreleasePoolPush()) {}

AutoreleasePool::~AutoreleasePool()
{
    AutoreleasePoolPop(m_Depth);
}

size_t AutoreleasePoolPush()
{
    t_Pools.pools.emplace_back();
    // The token is the index of the new list. The first push on a thread makes the size 2 and
    // returns 1, so 0 is never a token.
    return t_Pools.pools.size() - 1;
}

void AutoreleasePoolPop(size_t token)
{
    // Popping a pool pops the ones pushed inside it too. Releasing may
    // autorelease more objects; they land in the pool below.
    if (token == 0 || token >= t_Pools.pools.size())
    {
        detail::ReportValidationError("autorelease pool popped that is not pushed");
        return;
    }
    // Goes on until the token's own list is gone: with 4 lists and token 1, lists 3, 2 and 1 are
    // drained and only index 0 is left.
    while (t_Pools.pools.size() > token)
    {
        // The list is moved out and removed before anything is released, as a destructor that
        // autoreleases would otherwise grow the list being walked.
        std::vector<MTLObject*> objects = std::move(t_Pools.pools.back());
        t_Pools.pools.pop_back();
        for (MTLObject* object : objects)
            MTLObject::release(object);
    }
}

size_t PendingAutoreleaseCount()
{
    // Counts entries over this thread's whole stack, index 0 included; an object autoreleased
    // twice counts twice.
    size_t count = 0;
    for (const std::vector<MTLObject*>& pool : t_Pools.pools)
        count += pool.size();
    return count;
}

int64_t LiveObjectCount()
{
    return g_LiveObjects.load();
}

uint64_t ValidationErrorCount()
{
    return g_ValidationErrors.load();
}

std::string LastValidationError()
{
    std::lock_guard<std::mutex> lock(g_LastValidationMutex);
    return g_LastValidationError;
}

const MTLClass* ClassNamed(const std::string& name)
{
    for (const MTLClass& cls : kDescriptorClasses)
    {
        if (name == cls.name)
        {
            ClassTable& table = Classes();
            std::lock_guard<std::mutex> lock(table.mutex);
            const auto missing = table.missing.find(name);
            // A name without an entry counts as present, as does one set back to false. The
            // pointer leads into the static table, so it stays valid and is not to be freed.
            return missing != table.missing.end() && missing->second ? nullptr : &cls;
        }
    }
    return nullptr;
}

void SetClassMissing(const std::string& name, bool missing)
{
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.missing[name] = missing;
}

namespace detail
{
void ReportValidationError(const std::string& message)
{
    // Counter and message are updated separately, so another thread may briefly see the new count
    // with the previous message. Only the latest message is kept.
    g_ValidationErrors.fetch_add(1);
    std::lock_guard<std::mutex> lock(g_LastValidationMutex);
    g_LastValidationError = message;
}
} // namespace detail
} // namespace mtl

// ---- errors and descriptors ---------------------------------------------------------

MTLError::MTLError(std::string description, std::string reason)
    : m_Description(std::move(description)), m_Reason(std::move(reason))
{
}

std::string MTLError::localizedDescription(const MTLError* self)
{
    return self != nullptr ? self->m_Description : std::string();
}

std::string MTLError::localizedFailureReason(const MTLError* self)
{
    return self != nullptr ? self->m_Reason : std::string();
}

MTLTextureDescriptor* MTLTextureDescriptor::copy(const MTLTextureDescriptor* self)
{
    if (self == nullptr)
        return nullptr;
    // The caller owns the copy. Fields are copied one by one, so a setting added to the class
    // needs a line here too.
    auto* copied = new MTLTextureDescriptor();
    copied->m_textureType = self->m_textureType;
    copied->m_pixelFormat = self->m_pixelFormat;
    copied->m_width = self->m_width;
    copied->m_height = self->m_height;
    copied->m_depth = self->m_depth;
    copied->m_mipmapLevelCount = self->m_mipmapLevelCount;
    copied->m_sampleCount = self->m_sampleCount;
    copied->m_arrayLength = self->m_arrayLength;
    return copied;
}

MTLDepthStencilDescriptor::~MTLDepthStencilDescriptor()
{
    MTLAssign<MTLStencilDescriptor>(&m_frontFaceStencil, nullptr);
    MTLAssign<MTLStencilDescriptor>(&m_backFaceStencil, nullptr);
}

MTLVertexDescriptor::~MTLVertexDescriptor()
{
    ReleaseSlots(m_Attributes);
    ReleaseSlots(m_Layouts);
}

MTLVertexDescriptor* MTLVertexDescriptor::vertexDescriptor()
{
    // The pool owns the only reference, so a caller that needs the descriptor after the current
    // pool is popped must retain it.
    return MTLAutorelease(new MTLVertexDescriptor());
}

MTLVertexAttributeDescriptor* MTLVertexDescriptor::attributes_objectAtIndex(const MTLVertexDescriptor* self,
                                                                            size_t index)
{
    return self != nullptr ? SlotAt(self->m_Attributes, index) : nullptr;
}

void MTLVertexDescriptor::attributes_setObject_atIndex(MTLVertexDescriptor* self,
                                                       MTLVertexAttributeDescriptor* attribute, size_t index)
{
    if (self != nullptr)
        SetSlot(self->m_Attributes, attribute, index);
}

MTLVertexBufferLayoutDescriptor* MTLVertexDescriptor::layouts_objectAtIndex(const MTLVertexDescriptor* self,
                                                                            size_t index)
{
    return self != nullptr ? SlotAt(self->m_Layouts, index) : nullptr;
}

void MTLVertexDescriptor::layouts_setObject_atIndex(MTLVertexDescriptor* self, MTLVertexBufferLayoutDescriptor* layout,
                                                    size_t index)
{
    if (self != nullptr)
        SetSlot(self->m_Layouts, layout, index);
}

MTLRenderPipelineDescriptor::~MTLRenderPipelineDescriptor()
{
    // Each slot and pointer holds one reference. An object shared with another owner, such as a
    // function used by two descriptors, just loses one count here.
    ReleaseSlots(m_ColorAttachments);
    MTLAssign<MTLFunction>(&m_vertexFunction, nullptr);
    MTLAssign<MTLFunction>(&m_fragmentFunction, nullptr);
    MTLAssign<MTLVertexDescriptor>(&m_vertexDescriptor, nullptr);
}

MTLRenderPipelineColorAttachmentDescriptor*
MTLRenderPipelineDescriptor::colorAttachments_objectAtIndex(const MTLRenderPipelineDescriptor* self, size_t index)
{
    return self != nullptr ? SlotAt(self->m_ColorAttachments, index) : nullptr;
}

void MTLRenderPipelineDescriptor::colorAttachments_setObject_atIndex(
    MTLRenderPipelineDescriptor* self, MTLRenderPipelineColorAttachmentDescriptor* attachment, size_t index)
{
    if (self != nullptr)
        SetSlot(self->m_ColorAttachments, attachment, index);
}

MTLRenderPassAttachmentDescriptor::~MTLRenderPassAttachmentDescriptor()
{
    MTLAssign<MTLTexture>(&m_texture, nullptr);
    MTLAssign<MTLTexture>(&m_resolveTexture, nullptr);
}

MTLRenderPassColorAttachmentDescriptor::MTLRenderPassColorAttachmentDescriptor()
{
    // Runs after the base constructor and so overrides its store action. Colour attachments made
    // on demand by SlotAt or through the class table therefore start with Store as well.
    setStoreAction(this, MTLStoreActionStore);
}

MTLRenderPassDescriptor::~MTLRenderPassDescriptor()
{
    ReleaseSlots(m_ColorAttachments);
    MTLAssign<MTLRenderPassDepthAttachmentDescriptor>(&m_depthAttachment, nullptr);
    MTLAssign<MTLRenderPassStencilAttachmentDescriptor>(&m_stencilAttachment, nullptr);
}

MTLRenderPassDescriptor* MTLRenderPassDescriptor::renderPassDescriptor()
{
    return MTLAutorelease(new MTLRenderPassDescriptor());
}

MTLRenderPassColorAttachmentDescriptor*
MTLRenderPassDescriptor::colorAttachments_objectAtIndex(const MTLRenderPassDescriptor* self, size_t index)
{
    // The attachment is made on first access, so a pass can be set up in place without creating
    // attachments by hand.
    return self != nullptr ? SlotAt(self->m_ColorAttachments, index) : nullptr;
}

void MTLRenderPassDescriptor::colorAttachments_setObject_atIndex(MTLRenderPassDescriptor* self,
                                                                 MTLRenderPassColorAttachmentDescriptor* attachment,
                                                                 size_t index)
{
    // Replacing an attachment releases the one before it, so a pointer borrowed earlier from
    // colorAttachments_objectAtIndex may no longer be valid.
    if (self != nullptr)
        SetSlot(self->m_ColorAttachments, attachment, index);
}
