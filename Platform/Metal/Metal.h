/*
 * Gives callers a Metal-shaped interface in plain C++: a device makes queues, resources and state
 * objects, a queue makes command buffers, and a command buffer makes the encoders that take binds,
 * copies and draws. Descriptors are bags of settings generated by two macros, and the state
 * objects built from them hold plain values and names. The objects derive from MTLObject, whose
 * count decides their lifetime, so an owned result needs one release and an autoreleased one must
 * be retained to outlive its pool. Work is tracked by the number a command buffer gets at commit.
 * Device and layer controls let a test steer completion and read back draws and presents.
 */
#pragma once

// A small CPU implementation of the Metal objects the engine calls. Selectors
// are static member functions that take the receiver first, so that a call on
// a null object does nothing and answers zero or null, as a message to nil
// does. Objects are reference counted: "new"/"alloc" selectors answer an
// object the caller owns (+1); the others answer an autoreleased object.
// Nothing is rasterised: passes apply their load and store actions to the
// attachments, blits copy, and draws are recorded (DrawRecords).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Named ahead because descriptors hold pointers to classes that are defined further down, such as
// MTLFunction and MTLTexture.
class MTLObject;
class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLTexture;
class MTLBuffer;
class MTLFunction;

// ---- enumerations (values as the framework numbers them) -------------------

enum : uint32_t
{
    // The enumerations are unscoped with a fixed type, so their names are global and a value goes
    // into a uint32_t property without a cast. Zero doubles as "no attachment" in the pipeline
    // formats below.
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Sint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRG32Sint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Sint = 123,
    MTLPixelFormatRGBA32Float = 125,
    // Compressed formats are not all named: the PVRTC entries jump from 160 to 167 and the ASTC
    // ones from 186 to 218. Code that tests for a family has to compare ranges, not just these
    // names.
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatASTC_4x4_sRGB = 186,
    MTLPixelFormatASTC_12x12_LDR = 218,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};

enum : uint32_t
{
    // The numbers have a gap between 5 and 7, so a table indexed by type needs room for values
    // that have no name here.
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureType3D = 7,
};

enum : uint32_t
{
    // Load and store actions share one enumeration and their numbers overlap: 1 is Load in one
    // group and Store in the other. A bare number means nothing without knowing which property it
    // came from.
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
};

enum : uint32_t
{
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
};

enum : uint32_t
{
    // The numbers skip 3, so Completed is not Committed plus one. Compare with the names rather
    // than counting steps.
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusCompleted = 4,
};

enum : uint32_t
{
    // These two are named because they are the defaults of the stencil, depth and vertex layout
    // descriptors below. Other compare and step functions are passed as plain numbers.
    MTLCompareFunctionAlways = 7,
    MTLStepFunctionPerVertex = 1,
};

// The byte a "don't care" load or store leaves in an attachment.
constexpr uint8_t kMTLPoisonByte = 0xCD;

struct MTLOrigin
{
    size_t x, y, z;
};
struct MTLSize
{
    size_t width, height, depth;
};
// Both parts are three-dimensional even for a flat image, which then has z 0 and depth 1. A depth
// of 0 would describe a region with no texels.
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};
struct MTLClearColor
{
    double red, green, blue, alpha;
};
struct MTLViewport
{
    double originX, originY, width, height, znear, zfar;
};
// Unlike the viewport, which uses doubles, this is in unsigned whole pixels. A negative origin
// cannot be expressed and would wrap to a huge value, so clamp before converting.
struct MTLScissorRect
{
    size_t x, y, width, height;
};

// ---- objects, autorelease pools, class objects ---------------------------

class MTLObject
{
public:
    // Callers pair each retain with one release. An object fresh from a "new" selector already
    // carries the caller's reference and needs no retain first.
    static void retain(MTLObject* self);
    static void release(MTLObject* self);
    // Hands the object to the innermost autorelease pool of this thread; with
    // no pool it is kept until the thread ends.
    static MTLObject* autorelease(MTLObject* self);
    // The answer is a snapshot: another thread may retain or release the object right after it was
    // read.
    static uint32_t retainCount(const MTLObject* self);
    static void setLabel(MTLObject* self, const std::string& label);
    static std::string label(const MTLObject* self);

protected:
    // Protected, so code holding a base pointer cannot construct or delete the object directly and
    // has to go through release. The destructor is virtual so that deleting through the base still
    // runs the derived one, and so that dynamic_cast works on these objects.
    MTLObject();
    virtual ~MTLObject();

private:
    // Starts at 1, which is the reference the maker owns. Atomic because objects are shared
    // between threads, for example with the thread that completes command buffers.
    std::atomic<uint32_t> m_RetainCount{1};
    std::string m_Label;
};

// Replaces *slot with value, retaining the new and releasing the old object.
void MTLAssign(MTLObject** slot, MTLObject* value);
template <class T> void MTLAssign(T** slot, T* value)
{
    // A T** does not convert to MTLObject**, so the old pointer goes through a local of the base
    // type and the typed slot is written at the end. T must therefore derive from MTLObject.
    MTLObject* object = *slot;
    // This reaches the plain overload and not the template again: for a derived T the two
    // arguments deduce different types, and for MTLObject itself the non-template function is
    // preferred.
    MTLAssign(&object, value);
    *slot = value;
}
template <class T> T* MTLAutorelease(T* object)
{
    // The caller's reference passes to the pool, so the caller must not release the object as
    // well. The function returns its argument to keep the type T, which the base call would lose.
    MTLObject::autorelease(object);
    return object;
}

// A class object of the framework bundle; `new_` makes an instance (+1).
class MTLClass
{
public:
    // A class object is plain data and not an MTLObject, so it is neither retained nor released.
    const char* name;
    // Makes an instance and hands it over with one reference. The result has the base type;
    // mtl::New checks what it really is.
    MTLObject* (*make)();
    static MTLObject* new_(const MTLClass* self) { return self != nullptr ? self->make() : nullptr; }
};

namespace mtl
{
// RAII push and pop of an autorelease pool of this thread.
class AutoreleasePool
{
public:
    AutoreleasePool();
    ~AutoreleasePool();
    // A copy would end the same pool a second time when it was destroyed, so copying is not
    // allowed.
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    size_t m_Depth;
};
// For code that cannot use a scope object. Pools nest, so tokens have to be popped in the reverse
// order of their pushes.
size_t AutoreleasePoolPush();
void AutoreleasePoolPop(size_t token);
// Objects waiting in this thread's pools (the poolless ones included).
size_t PendingAutoreleaseCount();

// Stand-in objects alive in the process.
int64_t LiveObjectCount();

// Misuse the real framework would reject: bad regions, copies between
// different formats, reading a texture the GPU has not finished writing...
// Each counts one error; the call then writes nothing.
uint64_t ValidationErrorCount();
std::string LastValidationError();

// The framework bundle's `classNamed:`: the fourteen descriptor classes.
const MTLClass* ClassNamed(const std::string& name);
// Test hook: makes ClassNamed answer null for a name.
void SetClassMissing(const std::string& name, bool missing);

// Makes an instance of T from a class object; null when the class is of
// another kind.
template <class T> T* New(const MTLClass* cls)
{
    // A null class gives a null object here, and the code below then runs through with null: the
    // cast answers null, the release gets null and the caller receives null.
    MTLObject* object = MTLClass::new_(cls);
    T* typed = dynamic_cast<T*>(object);
    // An instance of another kind already carries one reference that nobody would hold after a
    // failed cast, so it is released before null is returned. On success that reference goes to
    // the caller.
    if (typed == nullptr)
        MTLObject::release(object);
    return typed;
}
} // namespace mtl

// A property: getter `name` and setter `setName`, nil-safe.
#define KAVEL_MTL_PROPERTY(Self, Type, name, Setter, initial)                                                          \
public:                                                                                                                \
    static Type name(const Self* self)                                                                                 \
    {                                                                                                                  \
        return self != nullptr ? self->m_##name : Type{};                                                              \
    }                                                                                                                  \
    static void Setter(Self* self, Type value)                                                                         \
    {                                                                                                                  \
        if (self != nullptr)                                                                                           \
            self->m_##name = value;                                                                                    \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name = initial;

// An object property that retains what it holds.
#define KAVEL_MTL_OBJECT_PROPERTY(Self, Type, name, Setter)                                                            \
public:                                                                                                                \
    static Type* name(const Self* self)                                                                                \
    {                                                                                                                  \
        return self != nullptr ? self->m_##name : nullptr;                                                             \
    }                                                                                                                  \
    static void Setter(Self* self, Type* value)                                                                        \
    {                                                                                                                  \
        if (self != nullptr)                                                                                           \
            MTLAssign(&self->m_##name, value);                                                                         \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type* m_##name = nullptr;

// ---- errors ---------------------------------------------------------------

class MTLError final : public MTLObject
{
public:
    // The two texts are fixed when the error is made; there is no setter for them.
    MTLError(std::string description, std::string reason);
    static std::string localizedDescription(const MTLError* self);
    static std::string localizedFailureReason(const MTLError* self);

private:
    std::string m_Description, m_Reason;
};

// ---- descriptors ------------------------------------------------------------

class MTLTextureDescriptor final : public MTLObject
{
    // Each macro use opens with public and ends with private, so a later member needs its own
    // public label, as copy does below. A getter on a null descriptor answers the zero of the
    // type, not the default given here: width is 1 on a fresh descriptor and 0 on null, and
    // pixelFormat is RGBA8Unorm (70) on a fresh one and Invalid (0) on null.
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, uint32_t, textureType, setTextureType, MTLTextureType2D)
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, uint32_t, pixelFormat, setPixelFormat, MTLPixelFormatRGBA8Unorm)
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, size_t, width, setWidth, 1)
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, size_t, height, setHeight, 1)
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, size_t, depth, setDepth, 1)
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, size_t, mipmapLevelCount, setMipmapLevelCount, 1)
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, size_t, sampleCount, setSampleCount, 1)
    KAVEL_MTL_PROPERTY(MTLTextureDescriptor, size_t, arrayLength, setArrayLength, 1)
public:
    // `copyWithZone:` (+1).
    static MTLTextureDescriptor* copy(const MTLTextureDescriptor* self);
};

// Filters and address modes start at 0, which in Metal's numbering means nearest filtering, no
// mipmapping and clamping to the edge. An anisotropy of 1 means none.
class MTLSamplerDescriptor final : public MTLObject
{
    KAVEL_MTL_PROPERTY(MTLSamplerDescriptor, uint32_t, minFilter, setMinFilter, 0)
    KAVEL_MTL_PROPERTY(MTLSamplerDescriptor, uint32_t, magFilter, setMagFilter, 0)
    KAVEL_MTL_PROPERTY(MTLSamplerDescriptor, uint32_t, mipFilter, setMipFilter, 0)
    KAVEL_MTL_PROPERTY(MTLSamplerDescriptor, size_t, maxAnisotropy, setMaxAnisotropy, 1)
    KAVEL_MTL_PROPERTY(MTLSamplerDescriptor, uint32_t, sAddressMode, setSAddressMode, 0)
    KAVEL_MTL_PROPERTY(MTLSamplerDescriptor, uint32_t, tAddressMode, setTAddressMode, 0)
    KAVEL_MTL_PROPERTY(MTLSamplerDescriptor, uint32_t, rAddressMode, setRAddressMode, 0)
};

// Untouched, this describes a stencil test that passes each time and, as operation 0 is Keep in
// Metal, changes nothing. The masks of 0xFF cover the 8 bits of a Stencil8 texel.
class MTLStencilDescriptor final : public MTLObject
{
    KAVEL_MTL_PROPERTY(MTLStencilDescriptor, uint32_t, stencilCompareFunction, setStencilCompareFunction,
                       MTLCompareFunctionAlways)
    KAVEL_MTL_PROPERTY(MTLStencilDescriptor, uint32_t, stencilFailureOperation, setStencilFailureOperation, 0)
    KAVEL_MTL_PROPERTY(MTLStencilDescriptor, uint32_t, depthFailureOperation, setDepthFailureOperation, 0)
    KAVEL_MTL_PROPERTY(MTLStencilDescriptor, uint32_t, depthStencilPassOperation, setDepthStencilPassOperation, 0)
    KAVEL_MTL_PROPERTY(MTLStencilDescriptor, uint32_t, readMask, setReadMask, 0xFF)
    KAVEL_MTL_PROPERTY(MTLStencilDescriptor, uint32_t, writeMask, setWriteMask, 0xFF)
};

// A fresh descriptor passes each depth test and writes no depth. Both stencil faces start as null,
// and setters ignore a null receiver, so setting a mask on the face before a stencil descriptor
// has been assigned would be lost without a sign.
class MTLDepthStencilDescriptor final : public MTLObject
{
    KAVEL_MTL_PROPERTY(MTLDepthStencilDescriptor, uint32_t, depthCompareFunction, setDepthCompareFunction,
                       MTLCompareFunctionAlways)
    KAVEL_MTL_PROPERTY(MTLDepthStencilDescriptor, bool, depthWriteEnabled, setDepthWriteEnabled, false)
    KAVEL_MTL_OBJECT_PROPERTY(MTLDepthStencilDescriptor, MTLStencilDescriptor, frontFaceStencil, setFrontFaceStencil)
    KAVEL_MTL_OBJECT_PROPERTY(MTLDepthStencilDescriptor, MTLStencilDescriptor, backFaceStencil, setBackFaceStencil)
public:
    // The stencil properties keep retained objects in raw pointers, which a generated destructor
    // would not release. The same holds for the other descriptors here that declare one.
    ~MTLDepthStencilDescriptor() override;
};

// In Metal's numbering the default factors are One for the source and Zero for the destination,
// with Add as the operation. Turning blending on alone therefore still writes the source
// unchanged: source * 1 + destination * 0. The write mask 0xF has one bit for each of the four
// channels.
class MTLRenderPipelineColorAttachmentDescriptor final : public MTLObject
{
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, pixelFormat, setPixelFormat, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, bool, blendingEnabled, setBlendingEnabled, false)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, sourceRGBBlendFactor,
                       setSourceRGBBlendFactor, 1)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, destinationRGBBlendFactor,
                       setDestinationRGBBlendFactor, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, rgbBlendOperation, setRgbBlendOperation, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, sourceAlphaBlendFactor,
                       setSourceAlphaBlendFactor, 1)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, destinationAlphaBlendFactor,
                       setDestinationAlphaBlendFactor, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, alphaBlendOperation,
                       setAlphaBlendOperation, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineColorAttachmentDescriptor, uint32_t, writeMask, setWriteMask, 0xF)
};

// Tells where one vertex attribute lies. bufferIndex selects both the bound vertex buffer and the
// layout that gives its stride: with offset 12, bufferIndex 0 and a stride of 32 in layout 0,
// vertex 2 is read at byte 2 * 32 + 12 = 76 after the binding's own offset.
class MTLVertexAttributeDescriptor final : public MTLObject
{
    KAVEL_MTL_PROPERTY(MTLVertexAttributeDescriptor, uint32_t, format, setFormat, 0)
    KAVEL_MTL_PROPERTY(MTLVertexAttributeDescriptor, size_t, offset, setOffset, 0)
    KAVEL_MTL_PROPERTY(MTLVertexAttributeDescriptor, size_t, bufferIndex, setBufferIndex, 0)
};

// The stride starts at 0, which places all vertices at the same address, so a layout in use needs
// a real one. The step defaults advance by one element per vertex.
class MTLVertexBufferLayoutDescriptor final : public MTLObject
{
    KAVEL_MTL_PROPERTY(MTLVertexBufferLayoutDescriptor, size_t, stride, setStride, 0)
    KAVEL_MTL_PROPERTY(MTLVertexBufferLayoutDescriptor, uint32_t, stepFunction, setStepFunction,
                       MTLStepFunctionPerVertex)
    KAVEL_MTL_PROPERTY(MTLVertexBufferLayoutDescriptor, size_t, stepRate, setStepRate, 1)
};

class MTLVertexDescriptor final : public MTLObject
{
public:
    // Size of both tables, and also of the matching arrays in MTLRenderPipelineState, so a slot
    // index means the same in the descriptor and in the state made from it. Valid indices are 0 to
    // 30.
    static constexpr size_t kSlots = 31;
    ~MTLVertexDescriptor() override;
    // `vertexDescriptor` (autoreleased).
    static MTLVertexDescriptor* vertexDescriptor();
    // Metal writes this as two steps, the attributes array and then its element; here they are
    // folded into one call, with an underscore between the parts. The color attachment and layout
    // accessors are named in the same way.
    static MTLVertexAttributeDescriptor* attributes_objectAtIndex(const MTLVertexDescriptor* self, size_t index);
    static void attributes_setObject_atIndex(MTLVertexDescriptor* self, MTLVertexAttributeDescriptor* attribute,
                                             size_t index);
    static MTLVertexBufferLayoutDescriptor* layouts_objectAtIndex(const MTLVertexDescriptor* self, size_t index);
    static void layouts_setObject_atIndex(MTLVertexDescriptor* self, MTLVertexBufferLayoutDescriptor* layout,
                                          size_t index);

private:
    // Lets the pipeline state look at the slots themselves, where a null entry tells an unused
    // slot apart from one with default settings.
    friend class MTLRenderPipelineState;
    // Mutable because the accessors take a const descriptor: a slot can then still be written
    // through them. Const does not mean here that the tables stay untouched.
    mutable MTLVertexAttributeDescriptor* m_Attributes[kSlots] = {};
    mutable MTLVertexBufferLayoutDescriptor* m_Layouts[kSlots] = {};
};

// Collects what a render pipeline state is built from. Depth and stencil formats start at 0, which
// is MTLPixelFormatInvalid. The functions and the vertex descriptor are retained, so the caller
// may release its own references once they are set.
class MTLRenderPipelineDescriptor final : public MTLObject
{
    KAVEL_MTL_PROPERTY(MTLRenderPipelineDescriptor, uint32_t, depthAttachmentPixelFormat, setDepthAttachmentPixelFormat,
                       0)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineDescriptor, uint32_t, stencilAttachmentPixelFormat,
                       setStencilAttachmentPixelFormat, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineDescriptor, size_t, sampleCount, setSampleCount, 1)
    KAVEL_MTL_PROPERTY(MTLRenderPipelineDescriptor, bool, alphaToCoverageEnabled, setAlphaToCoverageEnabled, false)
    KAVEL_MTL_OBJECT_PROPERTY(MTLRenderPipelineDescriptor, MTLFunction, vertexFunction, setVertexFunction)
    KAVEL_MTL_OBJECT_PROPERTY(MTLRenderPipelineDescriptor, MTLFunction, fragmentFunction, setFragmentFunction)
    KAVEL_MTL_OBJECT_PROPERTY(MTLRenderPipelineDescriptor, MTLVertexDescriptor, vertexDescriptor, setVertexDescriptor)
public:
    // Also sizes the attachment array of MTLRenderPipelineState. The render pass descriptor has
    // its own constant of the same value, and the two have to change together, since attachment i
    // of a pass is drawn to by color output i of the pipeline.
    static constexpr size_t kColorAttachments = 8;
    ~MTLRenderPipelineDescriptor() override;
    static MTLRenderPipelineColorAttachmentDescriptor*
    colorAttachments_objectAtIndex(const MTLRenderPipelineDescriptor* self, size_t index);
    static void colorAttachments_setObject_atIndex(MTLRenderPipelineDescriptor* self,
                                                   MTLRenderPipelineColorAttachmentDescriptor* attachment,
                                                   size_t index);

private:
    // As with the vertex descriptor, the state reads the raw slots, null ones included.
    friend class MTLRenderPipelineState;
    mutable MTLRenderPipelineColorAttachmentDescriptor* m_ColorAttachments[kColorAttachments] = {};
};

// Common part of the color, depth and stencil attachments. Level, slice and depth plane pick the
// one image that is rendered to. Both actions default to DontCare in this base, so contents that
// matter need Load or Clear at the start and Store at the end.
class MTLRenderPassAttachmentDescriptor : public MTLObject
{
    // Retained for as long as the descriptor refers to it. The resolve texture further down is the
    // target of the MultisampleResolve store action.
    KAVEL_MTL_OBJECT_PROPERTY(MTLRenderPassAttachmentDescriptor, MTLTexture, texture, setTexture)
    KAVEL_MTL_PROPERTY(MTLRenderPassAttachmentDescriptor, size_t, level, setLevel, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPassAttachmentDescriptor, size_t, slice, setSlice, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPassAttachmentDescriptor, size_t, depthPlane, setDepthPlane, 0)
    KAVEL_MTL_PROPERTY(MTLRenderPassAttachmentDescriptor, uint32_t, loadAction, setLoadAction, MTLLoadActionDontCare)
    KAVEL_MTL_PROPERTY(MTLRenderPassAttachmentDescriptor, uint32_t, storeAction, setStoreAction, MTLStoreActionDontCare)
    KAVEL_MTL_OBJECT_PROPERTY(MTLRenderPassAttachmentDescriptor, MTLTexture, resolveTexture, setResolveTexture)
public:
    ~MTLRenderPassAttachmentDescriptor() override;
};

class MTLRenderPassColorAttachmentDescriptor final : public MTLRenderPassAttachmentDescriptor
{
    // The extra parentheses are needed: the preprocessor would otherwise split the braces at their
    // commas and count too many macro arguments. The default is opaque black, while the getter on
    // a null descriptor answers alpha 0 as well.
    KAVEL_MTL_PROPERTY(MTLRenderPassColorAttachmentDescriptor, MTLClearColor, clearColor, setClearColor,
                       (MTLClearColor{0, 0, 0, 1}))
public:
    MTLRenderPassColorAttachmentDescriptor();
};

class MTLRenderPassDepthAttachmentDescriptor final : public MTLRenderPassAttachmentDescriptor
{
    // Metal depth runs from 0 to 1, so the default clears to the far end, the usual choice with a
    // "less" comparison. A reversed depth range needs 0.
    KAVEL_MTL_PROPERTY(MTLRenderPassDepthAttachmentDescriptor, double, clearDepth, setClearDepth, 1.0)
};

class MTLRenderPassStencilAttachmentDescriptor final : public MTLRenderPassAttachmentDescriptor
{
    // Wider than what it clears: a Stencil8 texel keeps 8 bits.
    KAVEL_MTL_PROPERTY(MTLRenderPassStencilAttachmentDescriptor, uint32_t, clearStencil, setClearStencil, 0)
};

class MTLRenderPassDescriptor final : public MTLObject
{
    // Depth and stencil are separate attachments, each with its own actions, even where a pass
    // uses both. The member starts as null until an attachment is set.
    KAVEL_MTL_OBJECT_PROPERTY(MTLRenderPassDescriptor, MTLRenderPassDepthAttachmentDescriptor, depthAttachment,
                              setDepthAttachment)
    KAVEL_MTL_OBJECT_PROPERTY(MTLRenderPassDescriptor, MTLRenderPassStencilAttachmentDescriptor, stencilAttachment,
                              setStencilAttachment)
public:
    // Keep equal to the constant in MTLRenderPipelineDescriptor. Valid attachment indices are 0 to
    // 7.
    static constexpr size_t kColorAttachments = 8;
    ~MTLRenderPassDescriptor() override;
    // `renderPassDescriptor` (autoreleased).
    static MTLRenderPassDescriptor* renderPassDescriptor();
    // The attachment is owned by the descriptor and not handed to the caller, so a caller that
    // keeps it longer has to retain it.
    static MTLRenderPassColorAttachmentDescriptor* colorAttachments_objectAtIndex(const MTLRenderPassDescriptor* self,
                                                                                  size_t index);
    static void colorAttachments_setObject_atIndex(MTLRenderPassDescriptor* self,
                                                   MTLRenderPassColorAttachmentDescriptor* attachment, size_t index);

private:
    // Mutable for the same reason as in the vertex descriptor: the accessor takes a const self.
    mutable MTLRenderPassColorAttachmentDescriptor* m_ColorAttachments[kColorAttachments] = {};
};

// ---- resources --------------------------------------------------------------

class MTLBuffer final : public MTLObject
{
public:
    MTLBuffer(MTLDevice* device, size_t length, const void* bytes);
    ~MTLBuffer() override;
    // The storage stays at one address for the buffer's life.
    static void* contents(const MTLBuffer* self);
    // In bytes, as are the offsets that encoders and copies use.
    static size_t length(const MTLBuffer* self);
    static MTLDevice* device(const MTLBuffer* self);

private:
    MTLDevice* m_Device;
    size_t m_Length;
    // Callers keep the address that contents returned, so this storage must not be reallocated
    // while the buffer lives. A kept address is good only as long as the buffer itself is
    // retained.
    uint8_t* m_Bytes;
};

// Holds its type, format and extents next to the texels. No setter is declared for these, so a
// different size or format needs a new texture.
class MTLTexture final : public MTLObject
{
public:
    MTLTexture(MTLDevice* device, const MTLTextureDescriptor* descriptor);
    ~MTLTexture() override;
    static uint32_t textureType(const MTLTexture* self);
    static uint32_t pixelFormat(const MTLTexture* self);
    static size_t width(const MTLTexture* self);
    static size_t height(const MTLTexture* self);
    static size_t depth(const MTLTexture* self);
    static size_t mipmapLevelCount(const MTLTexture* self);
    static size_t sampleCount(const MTLTexture* self);
    static size_t arrayLength(const MTLTexture* self);
    static MTLDevice* device(const MTLTexture* self);

    // Copies CPU memory into one image of the texture. Metal measures the region in texels of the
    // given level: level 1 of an 8 x 8 texture is 4 x 4, so an 8 x 8 region does not fit there.
    // bytesPerRow is the distance between rows in the source, and bytesPerImage the distance
    // between depth planes.
    static void replaceRegion_mipmapLevel_slice_withBytes_bytesPerRow_bytesPerImage(MTLTexture* self, MTLRegion region,
                                                                                    size_t level, size_t slice,
                                                                                    const void* bytes,
                                                                                    size_t bytesPerRow,
                                                                                    size_t bytesPerImage);
    // Short form without a slice, for textures that have a single one; in Metal it addresses slice
    // 0.
    static void replaceRegion_mipmapLevel_withBytes_bytesPerRow(MTLTexture* self, MTLRegion region, size_t level,
                                                                const void* bytes, size_t bytesPerRow);
    // The opposite direction, from the texture to CPU memory, with the strides describing the
    // destination. Wait for the command buffer that wrote the texture first, since an early read
    // counts as a validation error.
    static void getBytes_bytesPerRow_bytesPerImage_fromRegion_mipmapLevel_slice(const MTLTexture* self, void* bytes,
                                                                                size_t bytesPerRow,
                                                                                size_t bytesPerImage, MTLRegion region,
                                                                                size_t level, size_t slice);
    static void getBytes_bytesPerRow_fromRegion_mipmapLevel(const MTLTexture* self, void* bytes, size_t bytesPerRow,
                                                            MTLRegion region, size_t level);

    // Stand-in: the storage of one slice (array layer or cube face) and
    // level, rows packed; null when out of range.
    static uint8_t* StorageOf(MTLTexture* self, size_t slice, size_t level);
    // Size in bytes of the image that StorageOf answers for the same slice and level, and so the
    // limit for pointer arithmetic on it.
    static size_t StorageSize(const MTLTexture* self, size_t slice, size_t level);
    // Stand-in: number of the last command buffer (of the device) that wrote
    // the texture, 0 when none did.
    void MarkWritten(uint64_t commandBufferNumber) { m_LastWriter.store(commandBufferNumber); }

private:
    MTLDevice* m_Device;
    uint32_t m_Type, m_Format;
    size_t m_Width, m_Height, m_Depth, m_Levels, m_Samples, m_ArrayLength;
    // One packed image for each pair of slice and level, with the levels of a slice next to each
    // other. With 4 levels, slice 2 and level 1 are at 2 * 4 + 1 = 9. A cube map counts its six
    // faces as slices.
    std::vector<std::vector<uint8_t>> m_Images; // [slice * levels + level]
    // 0 can stand for "no writer" because command buffers are numbered from 1. Buffers complete in
    // commit order, so writer n is finished once the device's CompletedCount has reached n. Atomic
    // because commits and reads may happen on different threads.
    std::atomic<uint64_t> m_LastWriter{0};
};

// Keeps plain values and no pointer to the descriptor, which can be changed or released without
// affecting the sampler.
class MTLSamplerState final : public MTLObject
{
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor* descriptor);
    // Stand-in: the settings it was made with.
    uint32_t minFilter, magFilter, mipFilter, sAddressMode, tAddressMode, rAddressMode;
    size_t maxAnisotropy;
};

// Also free of references to its descriptor: the stencil faces are stored as values, with a flag
// for a face that had none.
class MTLDepthStencilState final : public MTLObject
{
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor* descriptor);
    // The remaining fields describe the stencil test only when present is true. Check it first,
    // because a face without a descriptor is not the same as one with default settings.
    struct Face
    {
        bool present;
        uint32_t compare, stencilFail, depthFail, pass, readMask, writeMask;
    };
    // Stand-in: the settings it was made with.
    uint32_t depthCompareFunction;
    bool depthWriteEnabled;
    Face front, back;
};

// The finished form of a pipeline descriptor, laid out as plain fields so that a reader can
// compare the settings a draw used. It keeps the names of the functions and not the function
// objects.
class MTLRenderPipelineState final : public MTLObject
{
public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor* descriptor);
    struct ColorAttachment
    {
        // Format 0 is MTLPixelFormatInvalid, so such an entry describes an output with no
        // attachment format.
        uint32_t pixelFormat, writeMask;
        bool blendingEnabled;
        uint32_t sourceRGB, destinationRGB, rgbOperation, sourceAlpha, destinationAlpha, alphaOperation;
    };
    // One entry per slot of the vertex descriptor. The index in the array is the attribute number,
    // and bufferIndex leads on to an entry of layouts.
    struct Attribute
    {
        bool present;
        uint32_t format;
        size_t offset, bufferIndex;
    };
    // Found through the bufferIndex of an attribute, not through the attribute's own number.
    struct Layout
    {
        bool present;
        size_t stride;
        uint32_t stepFunction;
        size_t stepRate;
    };
    // Stand-in: the settings it was made with.
    std::string vertexFunctionName, fragmentFunctionName;
    uint32_t depthPixelFormat, stencilPixelFormat;
    size_t sampleCount;
    bool alphaToCoverage;
    // The three arrays take their sizes from the descriptor constants, so raising a limit there
    // resizes the state as well.
    ColorAttachment colorAttachments[MTLRenderPipelineDescriptor::kColorAttachments];
    Attribute attributes[MTLVertexDescriptor::kSlots];
    Layout layouts[MTLVertexDescriptor::kSlots];
};

// Consists of a name and a kind, vertex or fragment, and has no code to run. Two functions with
// equal names are told apart by their address or type only.
class MTLFunction final : public MTLObject
{
public:
    MTLFunction(std::string name, uint32_t type);
    static std::string name(const MTLFunction* self);
    static uint32_t functionType(const MTLFunction* self);

private:
    std::string m_Name;
    uint32_t m_Type;
};

class MTLLibrary final : public MTLObject
{
public:
    // The type is one of the MTLFunctionType values, 1 for vertex and 2 for fragment.
    struct Entry
    {
        std::string name;
        uint32_t type;
    };
    explicit MTLLibrary(std::vector<Entry> entries);
    // +1, or null when the library has no function of that name.
    static MTLFunction* newFunctionWithName(const MTLLibrary* self, const std::string& name);
    static std::vector<std::string> functionNames(const MTLLibrary* self);

private:
    // The library keeps names and types, not function objects. Each lookup that succeeds gives the
    // caller a reference of its own to release.
    std::vector<Entry> m_Entries;
};

// ---- device -----------------------------------------------------------------

struct MTLStandInDeviceConfig
{
    // The defaults describe a device on which commands complete by themselves on another thread. A
    // test that needs to choose the moment of completion sets deterministicCompletion and calls
    // CompleteUpTo.
    std::string name = "Kavel Stand-in GPU";
    // False: the device does not answer `supportsTextureSampleCount:`.
    bool answersSampleCountQuery = true;
    // Bit (1 << n) set: `supportsTextureSampleCount:` n answers yes.
    uint32_t sampleCountMask = (1u << 1) | (1u << 2) | (1u << 4);
    // Bit n set: `supportsFeatureSet:` n answers yes.
    uint32_t featureSetMask = 0x3;
    // True: command buffers complete only when CompleteUpTo says so, and
    // completion handlers run on the thread that says so. False: a stand-in
    // GPU thread completes them in commit order.
    bool deterministicCompletion = false;
};

// What one draw call saw. Object pointers identify; they are not retained.
struct MTLDrawRecord
{
    struct BufferBinding
    {
        // Uses the numbers of MTLFunctionTypeVertex and MTLFunctionTypeFragment. The index alone
        // does not identify a binding, as both stages have a slot 0.
        uint32_t stage; // 1 vertex, 2 fragment
        size_t index;
        // Good for comparing only. After the buffer is freed the address may belong to another
        // object, so records should be checked while the bound objects are still alive.
        const MTLBuffer* buffer;
        size_t offset;
        // Hash of the buffer's bytes from offset over the device's constant
        // window (index 0 bindings only; 0 otherwise).
        uint64_t bytesHash;
    };
    // Serves textures and samplers alike, which is why the object has the base type. The vector it
    // is stored in tells which of the two it is.
    struct TextureBinding
    {
        uint32_t stage;
        size_t index;
        const MTLObject* object; // a texture or a sampler state
    };
    // Null when the draw had no such state bound.
    const MTLRenderPipelineState* pipeline = nullptr;
    const MTLDepthStencilState* depthStencil = nullptr;
    uint32_t stencilReference = 0, cullMode = 0, winding = 0, fillMode = 0;
    float depthBias = 0, slopeScale = 0, clamp = 0;
    MTLViewport viewport{};
    MTLScissorRect scissor{};
    std::vector<BufferBinding> buffers;
    std::vector<TextureBinding> textures, samplers;
    uint32_t primitiveType = 0;
    // Decides which of the fields below apply. Without it the range is vertexStart and
    // vertexCount; with it indexCount, indexType, indexBuffer and indexBufferOffset describe the
    // draw.
    bool indexed = false;
    // A plain draw with start 3 and count 6 covers vertices 3 to 8. The instance count stays 1,
    // since neither draw call of the encoder takes one.
    size_t vertexStart = 0, vertexCount = 0, indexCount = 0, instanceCount = 1;
    uint32_t indexType = 0;
    const MTLBuffer* indexBuffer = nullptr;
    // In bytes, not in indices.
    size_t indexBufferOffset = 0;
};

class MTLDevice final : public MTLObject
{
public:
    // The only way for a caller to make a device, since the constructor is private.
    static MTLDevice* Create(const MTLStandInDeviceConfig& config); // +1
    ~MTLDevice() override;

    static std::string name(const MTLDevice* self);
    // With the default mask 0x3, feature sets 0 and 1 answer yes and 2 answers no.
    static bool supportsFeatureSet(const MTLDevice* self, uint32_t featureSet);
    // The default mask is 2 + 4 + 16 = 22, so sample counts 1, 2 and 4 answer yes and 8 answers
    // no. The bit position is the sample count itself, not its logarithm.
    static bool supportsTextureSampleCount(const MTLDevice* self, size_t sampleCount);
    // Ask this before supportsTextureSampleCount, because a device can be configured not to answer
    // that query.
    static bool respondsToSelector(const MTLDevice* self, const std::string& selector);

    // Like the other "new" calls on the device, this gives the caller a reference to release.
    static MTLCommandQueue* newCommandQueue(MTLDevice* self);
    static MTLBuffer* newBufferWithLength_options(MTLDevice* self, size_t length, uint32_t options);
    static MTLBuffer* newBufferWithBytes_length_options(MTLDevice* self, const void* bytes, size_t length,
                                                        uint32_t options);
    // The descriptor is only read here and stays with the caller, who can change it for the next
    // texture.
    static MTLTexture* newTextureWithDescriptor(MTLDevice* self, const MTLTextureDescriptor* descriptor);
    static MTLSamplerState* newSamplerStateWithDescriptor(MTLDevice* self, const MTLSamplerDescriptor* descriptor);
    static MTLDepthStencilState* newDepthStencilStateWithDescriptor(MTLDevice* self,
                                                                    const MTLDepthStencilDescriptor* descriptor);
    // error: receives an autoreleased error object, or null.
    static MTLRenderPipelineState*
    newRenderPipelineStateWithDescriptor_error(MTLDevice* self, const MTLRenderPipelineDescriptor* descriptor,
                                               MTLError** error);
    // There is no compiler: the `vertex` and `fragment` function declarations
    // of the source name the library's functions. error: as above; a warning
    // comes with a library, an error without.
    static MTLLibrary* newLibraryWithSource_options_error(MTLDevice* self, const std::string& source,
                                                          const MTLObject* options, MTLError** error);

    // ---- stand-in controls --------------------------------------------------
    // Test hook: the next library compile reports this (error: no library).
    static void InjectCompileDiagnostic(MTLDevice* self, bool isError, const std::string& description,
                                        const std::string& reason);
    // Completes, in commit order, every command buffer numbered up to n
    // (deterministic mode); completion handlers run on this thread.
    static void CompleteUpTo(MTLDevice* self, uint64_t n);
    // Command buffers are numbered 1, 2, ... in commit order.
    static uint64_t CommittedCount(const MTLDevice* self);
    // Cannot pass CommittedCount. As completion follows commit order, 5 committed and 3 completed
    // means that exactly buffers 4 and 5 are still in flight.
    static uint64_t CompletedCount(const MTLDevice* self);
    // Returned by value, so the list does not change while a test looks through it, even if more
    // draws are made.
    static std::vector<MTLDrawRecord> DrawRecords(const MTLDevice* self);
    // Call this between the phases of a test, so that the next DrawRecords holds the draws of one
    // phase only.
    static void ClearDrawRecords(MTLDevice* self);
    static void SetRecordsDraws(MTLDevice* self, bool record);
    // Sets how many bytes go into bytesHash for slot 0 bindings. The hash lets a test see that the
    // constants differ between two draws even when buffer and offset are the same.
    static void SetConstantHashWindow(MTLDevice* self, size_t bytes);

    struct State;
    // Answers a modifiable State from a const device: the pointer is const there, but not what it
    // points to.
    State* state() const { return m_State; }

private:
    // Private, so devices come from Create and start out with the caller's reference.
    explicit MTLDevice(const MTLStandInDeviceConfig& config);
    State* m_State;
};

namespace mtl
{
// The device MTLCreateSystemDefaultDevice answers (process-wide, made on
// first use with the default configuration); not retained for the caller.
MTLDevice* SystemDefaultDevice();
} // namespace mtl

// ---- commands -----------------------------------------------------------------

class MTLCommandQueue final : public MTLObject
{
public:
    explicit MTLCommandQueue(MTLDevice* device);
    ~MTLCommandQueue() override;
    // Autoreleased.
    static MTLCommandBuffer* commandBuffer(MTLCommandQueue* self);
    static MTLDevice* device(const MTLCommandQueue* self);

private:
    MTLDevice* m_Device;
};

// Named ahead because the command buffer makes the encoders and presents the drawable, all of
// which are defined after it.
class MTLRenderCommandEncoder;
class MTLBlitCommandEncoder;
class CAMetalDrawable;

// Goes from NotEnqueued through Enqueued and Committed to Completed. Work is encoded before
// commit, through one open encoder at a time, and cannot be added afterwards.
class MTLCommandBuffer final : public MTLObject
{
public:
    explicit MTLCommandBuffer(MTLCommandQueue* queue);
    ~MTLCommandBuffer() override;
    // Gives the buffer no number yet: Number stays 0 until commit, and numbers follow the order of
    // commits.
    static void enqueue(MTLCommandBuffer* self);
    // Runs the encoded work and hands the buffer to the GPU timeline.
    static void commit(MTLCommandBuffer* self);
    // On a device with deterministic completion, a buffer completes only through CompleteUpTo, so
    // something has to call that for the wait to have an end.
    static void waitUntilCompleted(MTLCommandBuffer* self);
    // Add handlers before commit, as Metal requires. They run on the thread that completes the
    // buffer, which may not be the one that added them, so data they share with it needs a lock or
    // an atomic.
    static void addCompletedHandler(MTLCommandBuffer* self, std::function<void(MTLCommandBuffer*)> handler);
    static uint32_t status(const MTLCommandBuffer* self);
    static MTLDevice* device(const MTLCommandBuffer* self);
    // Autoreleased; null while another encoder of the buffer is open.
    static MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(MTLCommandBuffer* self,
                                                                       const MTLRenderPassDescriptor* descriptor);
    // End any open encoder before asking for this one.
    static MTLBlitCommandEncoder* blitCommandEncoder(MTLCommandBuffer* self);
    // Must come before commit. The buffer then keeps the drawable in use until it completes, so
    // slow completion leaves fewer drawables for nextDrawable.
    static void presentDrawable(MTLCommandBuffer* self, CAMetalDrawable* drawable);
    // Stand-in: the number given at commit (0 before).
    static uint64_t Number(const MTLCommandBuffer* self);

    struct State;
    State* state() const { return m_State; }

private:
    State* m_State;
};

// Settings stay in force for the following draws until they are replaced, as in Metal, so a draw
// depends on calls made well before it. A new encoder does not take over the settings of the one
// before.
class MTLRenderCommandEncoder final : public MTLObject
{
public:
    explicit MTLRenderCommandEncoder(MTLCommandBuffer* buffer);
    ~MTLRenderCommandEncoder() override;
    static void setRenderPipelineState(MTLRenderCommandEncoder* self, const MTLRenderPipelineState* state);
    static void setDepthStencilState(MTLRenderCommandEncoder* self, const MTLDepthStencilState* state);
    static void setStencilReferenceValue(MTLRenderCommandEncoder* self, uint32_t value);
    static void setCullMode(MTLRenderCommandEncoder* self, uint32_t mode);
    static void setFrontFacingWinding(MTLRenderCommandEncoder* self, uint32_t winding);
    static void setDepthBias_slopeScale_clamp(MTLRenderCommandEncoder* self, float bias, float slope, float clamp);
    static void setTriangleFillMode(MTLRenderCommandEncoder* self, uint32_t mode);
    static void setViewport(MTLRenderCommandEncoder* self, MTLViewport viewport);
    static void setScissorRect(MTLRenderCommandEncoder* self, MTLScissorRect rect);
    // The vertex and the fragment stage have separate tables: a buffer both shaders read has to be
    // bound once for each. The offset is in bytes and becomes the start of the range that is
    // hashed for slot 0.
    static void setVertexBuffer_offset_atIndex(MTLRenderCommandEncoder* self, const MTLBuffer* buffer, size_t offset,
                                               size_t index);
    static void setFragmentBuffer_offset_atIndex(MTLRenderCommandEncoder* self, const MTLBuffer* buffer, size_t offset,
                                                 size_t index);
    static void setVertexTexture_atIndex(MTLRenderCommandEncoder* self, const MTLTexture* texture, size_t index);
    static void setFragmentTexture_atIndex(MTLRenderCommandEncoder* self, const MTLTexture* texture, size_t index);
    // Samplers have slots of their own, so a texture and a sampler can both sit at index 0 of the
    // same stage.
    static void setVertexSamplerState_atIndex(MTLRenderCommandEncoder* self, const MTLSamplerState* sampler,
                                              size_t index);
    static void setFragmentSamplerState_atIndex(MTLRenderCommandEncoder* self, const MTLSamplerState* sampler,
                                                size_t index);
    static void drawPrimitives_vertexStart_vertexCount(MTLRenderCommandEncoder* self, uint32_t primitiveType,
                                                       size_t vertexStart, size_t vertexCount);
    // The offset is in bytes, so it grows with the index size: starting at the seventh index takes
    // 6 * 2 = 12 with 16-bit indices and 6 * 4 = 24 with 32-bit ones.
    static void drawIndexedPrimitives_indexCount_indexType_indexBuffer_indexBufferOffset(
        MTLRenderCommandEncoder* self, uint32_t primitiveType, size_t indexCount, uint32_t indexType,
        const MTLBuffer* indexBuffer, size_t indexBufferOffset);
    // Needed before the command buffer can open another encoder, and before it is committed.
    static void endEncoding(MTLRenderCommandEncoder* self);

    struct State;

private:
    friend class MTLCommandBuffer;
    State* m_State;
};

// Encodes copies between textures or buffers and the making of mipmaps. It shares the command
// buffer with render encoders, so copies take their place in the order in which encoders were
// opened.
class MTLBlitCommandEncoder final : public MTLObject
{
public:
    explicit MTLBlitCommandEncoder(MTLCommandBuffer* buffer);
    ~MTLBlitCommandEncoder() override;
    static void
    copyFromTexture_sourceSlice_sourceLevel_sourceOrigin_sourceSize_toTexture_destinationSlice_destinationLevel_destinationOrigin(
        MTLBlitCommandEncoder* self, MTLTexture* source, size_t sourceSlice, size_t sourceLevel, MTLOrigin sourceOrigin,
        MTLSize sourceSize, MTLTexture* destination, size_t destinationSlice, size_t destinationLevel,
        MTLOrigin destinationOrigin);
    // Offsets and size are in bytes, and both ranges have to lie within their buffers; a bad range
    // counts as a validation error and copies nothing.
    static void copyFromBuffer_sourceOffset_toBuffer_destinationOffset_size(MTLBlitCommandEncoder* self,
                                                                            MTLBuffer* source, size_t sourceOffset,
                                                                            MTLBuffer* destination,
                                                                            size_t destinationOffset, size_t size);
    // Box filter from level 0 down.
    static void generateMipmapsForTexture(MTLBlitCommandEncoder* self, MTLTexture* texture);
    static void endEncoding(MTLBlitCommandEncoder* self);

private:
    // Gives the command buffer access to m_Ended, which tells whether the encoder is still open.
    friend class MTLCommandBuffer;
    MTLCommandBuffer* m_Buffer;
    // False means the encoder is still open, which is the state in which the buffer refuses to
    // hand out another one.
    bool m_Ended = false;
};

// ---- layer and drawables --------------------------------------------------------

class CAMetalLayer;

// Pairs a texture to render into with the layer that will show it. The texture can be null when
// the layer was told to hand out drawables without one, so check it before building a pass.
class CAMetalDrawable final : public MTLObject
{
public:
    CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture);
    ~CAMetalDrawable() override;
    static MTLTexture* texture(const CAMetalDrawable* self);
    static CAMetalLayer* layer(const CAMetalDrawable* self);

private:
    // The layer needs this to clear m_Layer in drawables that outlive it.
    friend class CAMetalLayer;
    // A back pointer that does not keep the layer alive, since the layer keeps its drawables and
    // the two would otherwise hold each other for ever. A caller of layer has to expect null.
    CAMetalLayer* m_Layer; // cleared when the layer goes
    MTLTexture* m_Texture;
};

class CAMetalLayer final : public MTLObject
{
public:
    // Limits how far rendering can run ahead. On a device with deterministic completion, three
    // frames presented without CompleteUpTo hold all three drawables, and a fourth nextDrawable
    // answers null.
    static constexpr size_t kDrawables = 3;
    CAMetalLayer();
    ~CAMetalLayer() override;
    // Has to be called before the first nextDrawable, which answers null for a layer without a
    // device.
    static void setDevice(CAMetalLayer* self, MTLDevice* device);
    static MTLDevice* device(const CAMetalLayer* self);
    static void setPixelFormat(CAMetalLayer* self, uint32_t format);
    static uint32_t pixelFormat(const CAMetalLayer* self);
    static void setFramebufferOnly(CAMetalLayer* self, bool framebufferOnly);
    // Takes the two extents in pixels, while drawableSize answers an MTLSize that has a depth as
    // well.
    static void setDrawableSize(CAMetalLayer* self, size_t width, size_t height);
    static MTLSize drawableSize(const CAMetalLayer* self);
    static bool framebufferOnly(const CAMetalLayer* self);
    // The layer's presentation settings; the stand-in keeps them for readers.
    static void setPresentsWithTransaction(CAMetalLayer* self, bool presentsWithTransaction);
    static bool presentsWithTransaction(const CAMetalLayer* self);
    static void setDrawsAsynchronously(CAMetalLayer* self, bool drawsAsynchronously);
    static bool drawsAsynchronously(const CAMetalLayer* self);
    // Device RGB components.
    static void setBackgroundColor(CAMetalLayer* self, const MTLClearColor& color);
    static MTLClearColor backgroundColor(const CAMetalLayer* self);
    // Autoreleased; null when the layer has no device or all drawables are in
    // use (after waiting up to a second for one on a GPU-thread device). A
    // drawable is in use while anyone besides the layer holds it: its
    // presenting command buffer holds it until it completes.
    static CAMetalDrawable* nextDrawable(CAMetalLayer* self);

    // Stand-in: called with each presented drawable's texture on the thread
    // that commits the presenting command buffer.
    static void SetPresentHandler(CAMetalLayer* self, std::function<void(MTLTexture*)> handler);
    // Goes with the present handler: the count tells how many presents there were without the need
    // to install one.
    static uint64_t PresentedCount(const CAMetalLayer* self);
    // Stand-in: from now on nextDrawable hands out drawables without a
    // texture (as a layer does whose drawable lost its backing).
    static void SetDrawablesWithoutTexture(CAMetalLayer* self, bool withoutTexture);

    struct State;
    // As with the device, a const layer still gives access to a modifiable State.
    State* state() const { return m_State; }

private:
    State* m_State;
};
