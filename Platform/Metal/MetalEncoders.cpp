// Render and blit command encoders: passes apply their load and store
// actions, draws are recorded, blits copy and build mipmaps.

#include "Platform/Metal/MetalInternal.h"

#include <algorithm>
#include <cstring>

using mtl::detail::Ref;
using mtl::detail::ReportValidationError;

namespace
{
// One limit serves the buffer, texture and sampler tables of both stages, so valid indices run
// from 0 to 30. CheckSlot enforces it before a setter touches a table, and Record walks the same
// range.
constexpr size_t kBindingSlots = 31;

// Each level halves the size, rounding down, and never drops below 1. A size of 5 gives 5, 2, 1, 1
// for levels 0 to 3, so the short side of a long texture stays at 1 while the other side keeps
// shrinking.
size_t LevelDimension(size_t size, size_t level)
{
    return std::max<size_t>(size >> level, 1);
}

// One depth plane of a slice and level: where it lies and how long it is.
struct Plane
{
    // Null means that the slice, level or depth plane does not exist. CheckAttachment relies on
    // this to refuse a pass before any pixel is touched.
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

Plane PlaneOf(MTLTexture* texture, size_t slice, size_t level, size_t depthPlane)
{
    uint8_t* storage = MTLTexture::StorageOf(texture, slice, level);
    if (storage == nullptr)
        return {};
    // Only 3D textures have more than one plane, and their depth halves with the level like width
    // and height. For other types the sole valid depthPlane is 0.
    const size_t planes =
        MTLTexture::textureType(texture) == MTLTextureType3D ? LevelDimension(MTLTexture::depth(texture), level) : 1;
    if (depthPlane >= planes)
        return {};
    // The storage of a 3D level holds its planes one after another, so an even split gives the
    // plane size. A texture of depth 8 has 4 planes at level 1, and plane 2 starts two plane sizes
    // into the storage.
    const size_t size = MTLTexture::StorageSize(texture, slice, level) / planes;
    return {storage + depthPlane * size, size};
}

// What one attachment needs at the end of the pass, copied out of the descriptor so that later
// changes to the descriptor do not reach the queued work. The Refs hold the textures until that
// work has run.
struct PassAttachment
{
    enum Kind
    {
        kColor,
        kDepth,
        kStencil
    };
    Kind kind = kColor;
    // The resolve texture may be null. CheckAttachment insists on it only when the store action is
    // a multisample resolve.
    Ref<MTLTexture> texture, resolve;
    size_t level = 0, slice = 0, depthPlane = 0;
    uint32_t load = 0, store = 0;
    // Of the three clear values only the one matching the kind is filled in from the descriptor,
    // and ApplyLoad reads it only for a clear.
    MTLClearColor color{};
    double depth = 1.0;
    uint32_t stencil = 0;
};

// Repeats one encoded pixel over the plane. pixelBytes must not be zero, or the offset would never
// advance. The loop condition keeps the last copy inside the plane.
void FillPlane(const Plane& plane, const uint8_t* pixel, size_t pixelBytes)
{
    for (size_t offset = 0; offset + pixelBytes <= plane.size; offset += pixelBytes)
        std::memcpy(plane.bytes + offset, pixel, pixelBytes);
}

// Brings one attachment to its state at the start of the pass. It uses the plane without a null
// test, because CheckAttachment has already found it with the same slice, level and depth plane.
void ApplyLoad(const PassAttachment& a, uint64_t number)
{
    MTLTexture* texture = a.texture.get();
    const Plane plane = PlaneOf(texture, a.slice, a.level, a.depthPlane);
    // Don't-care contents are overwritten with the poison byte rather than left alone, so a pass
    // cannot come to depend on pixels it did not ask to load.
    if (a.load == MTLLoadActionDontCare)
        std::memset(plane.bytes, kMTLPoisonByte, plane.size);
    else if (a.load == MTLLoadActionClear)
    {
        const uint32_t format = MTLTexture::pixelFormat(texture);
        const size_t bytes = mtl::detail::GetFormatInfo(format).bytesPerBlock;
        // Sixteen bytes hold the widest plain color pixel, four components of 32 bits. Compressed
        // formats, whose blocks are not single pixels, are turned away by CheckAttachment.
        uint8_t pixel[16] = {};
        if (a.kind == PassAttachment::kDepth && format == MTLPixelFormatDepth32Float)
        {
            // The clear depth is kept as a double but the format stores a 32-bit float, so it is
            // narrowed before its four bytes are copied.
            const float depth = static_cast<float>(a.depth);
            std::memcpy(pixel, &depth, 4);
        }
        else if (a.kind == PassAttachment::kStencil)
            pixel[0] = static_cast<uint8_t>(a.stencil);
        else
            mtl::detail::EncodeClearColor(format, a.color, pixel);
        FillPlane(plane, pixel, bytes);
    }
    // A plain load leaves the pixels as they were, so it does not count as a write. Clearing and
    // poisoning both do.
    if (a.load != MTLLoadActionLoad)
        texture->MarkWritten(number);
}

// Finishes one attachment after every load of the pass has been applied. As no draw changes
// pixels, what it stores is what ApplyLoad left behind.
void ApplyStore(const PassAttachment& a, uint64_t number)
{
    MTLTexture* texture = a.texture.get();
    const Plane plane = PlaneOf(texture, a.slice, a.level, a.depthPlane);
    if (a.store == MTLStoreActionDontCare)
    {
        // The contents are given up at the end of the pass, so even a cleared attachment reads
        // back as poison afterwards. That change is itself a write and is marked as one.
        std::memset(plane.bytes, kMTLPoisonByte, plane.size);
        texture->MarkWritten(number);
    }
    else if (a.store == MTLStoreActionMultisampleResolve)
    {
        // Samples are not kept apart: each pixel holds the value of all its
        // samples, which is what the resolve averages to.
        const Plane target = PlaneOf(a.resolve.get(), 0, 0, 0);
        // CheckAttachment has required equal formats and sizes, so a plain byte copy is enough.
        // The smaller of the two sizes bounds it, so neither plane is overrun.
        std::memcpy(target.bytes, plane.bytes, std::min(plane.size, target.size));
        // The resolve target is the texture that changed here, so it gets the mark instead of the
        // multisample texture.
        a.resolve.get()->MarkWritten(number);
    }
    else
        texture->MarkWritten(number);
}

// Checks an attachment against its texture; reports and answers false when
// the pass could not use it.
bool CheckAttachment(const PassAttachment& a)
{
    MTLTexture* texture = a.texture.get();
    // This is the check that lets ApplyLoad and ApplyStore use the plane pointer directly. The
    // texture itself is not null, since attachments without one are never collected.
    if (PlaneOf(texture, a.slice, a.level, a.depthPlane).bytes == nullptr)
    {
        ReportValidationError("render pass attachment: level, slice or depth plane out of range");
        return false;
    }
    const uint32_t format = MTLTexture::pixelFormat(texture);
    const bool depthFormat = format == MTLPixelFormatDepth32Float;
    const bool stencilFormat = format == MTLPixelFormatStencil8;
    // Each comparison works both ways: a depth attachment must have the depth format, and a color
    // or stencil attachment must not. A Depth32Float texture bound as color fails the first test,
    // and a Stencil8 texture bound as depth fails it too.
    if ((a.kind == PassAttachment::kDepth) != depthFormat || (a.kind == PassAttachment::kStencil) != stencilFormat ||
        mtl::detail::GetFormatInfo(format).compressed())
    {
        ReportValidationError("render pass attachment: pixel format does not fit the attachment");
        return false;
    }
    if (a.store == MTLStoreActionMultisampleResolve)
    {
        MTLTexture* resolve = a.resolve.get();
        // ApplyStore writes to slice 0, level 0 of the resolve texture, so its full size is
        // compared with the size of the attachment's level. A 1024 by 512 attachment at level 1
        // needs a 512 by 256 resolve texture.
        if (MTLTexture::sampleCount(texture) < 2 || resolve == nullptr || MTLTexture::sampleCount(resolve) != 1 ||
            MTLTexture::pixelFormat(resolve) != format ||
            MTLTexture::width(resolve) != LevelDimension(MTLTexture::width(texture), a.level) ||
            MTLTexture::height(resolve) != LevelDimension(MTLTexture::height(texture), a.level))
        {
            ReportValidationError("render pass attachment: resolve needs a multisample texture and a single-sample "
                                  "texture of its format and size");
            return false;
        }
    }
    return true;
}

// The color, depth and stencil descriptors offer the same static getters, so one template reads
// the shared part. The caller adds the clear value, the one thing that differs in name and type.
template <class D> PassAttachment AttachmentOf(const D* d, PassAttachment::Kind kind)
{
    PassAttachment a;
    a.kind = kind;
    a.texture = Ref<MTLTexture>(D::texture(d));
    a.resolve = Ref<MTLTexture>(D::resolveTexture(d));
    a.level = D::level(d);
    a.slice = D::slice(d);
    a.depthPlane = D::depthPlane(d);
    a.load = D::loadAction(d);
    a.store = D::storeAction(d);
    return a;
}
} // namespace

// ---- render encoder ---------------------------------------------------------------------

struct MTLRenderCommandEncoder::State
{
    // The buffer must outlive the encoder, which hands it work in endEncoding. The destructor
    // gives the reference back.
    MTLCommandBuffer* buffer = nullptr; // retained
    MTLDevice* device = nullptr;
    // Once set, setters and draws are refused and the destructor stays quiet.
    bool ended = false;
    // Loaded and stored when the encoder ends: draws change no pixels.
    std::shared_ptr<std::vector<PassAttachment>> attachments;
    MTLDrawRecord current; // the state a draw sees, without its bindings
    // Bound objects stay alive while bound, as the command buffer keeps
    // what it uses.
    struct Buffer
    {
        Ref<MTLBuffer> buffer;
        size_t offset = 0;
        // Binding the bound buffer again moves only its offset.
        void Bind(const MTLBuffer* object, size_t at)
        {
            buffer.reset(const_cast<MTLBuffer*>(object));
            offset = at;
        }
    };
    // The first index is the stage, 0 for vertex and 1 for fragment, and the second is the slot.
    // The texture and sampler tables are laid out the same way.
    Buffer buffers[2][kBindingSlots];
    Ref<MTLTexture> textures[2][kBindingSlots];
    Ref<MTLSamplerState> samplers[2][kBindingSlots];
};

MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(MTLCommandBuffer* self,
                                                                              const MTLRenderPassDescriptor* d)
{
    if (self == nullptr || d == nullptr)
        return nullptr;
    // Attachments are gathered in a fixed order, colors by index, then depth, then stencil. The
    // default viewport below depends on it, as it takes its size from the first one.
    auto attachments = std::make_shared<std::vector<PassAttachment>>();
    for (size_t i = 0; i < MTLRenderPassDescriptor::kColorAttachments; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor* c = MTLRenderPassDescriptor::colorAttachments_objectAtIndex(d, i);
        // Color slots without a texture are unused and leave no entry, so the list holds only
        // attachments that can be loaded and stored.
        if (MTLRenderPassColorAttachmentDescriptor::texture(c) == nullptr)
            continue;
        PassAttachment a = AttachmentOf(c, PassAttachment::kColor);
        a.color = MTLRenderPassColorAttachmentDescriptor::clearColor(c);
        attachments->push_back(std::move(a));
    }
    if (const auto* depth = MTLRenderPassDescriptor::depthAttachment(d);
        MTLRenderPassDepthAttachmentDescriptor::texture(depth) != nullptr)
    {
        PassAttachment a = AttachmentOf(depth, PassAttachment::kDepth);
        a.depth = MTLRenderPassDepthAttachmentDescriptor::clearDepth(depth);
        attachments->push_back(std::move(a));
    }
    if (const auto* stencil = MTLRenderPassDescriptor::stencilAttachment(d);
        MTLRenderPassStencilAttachmentDescriptor::texture(stencil) != nullptr)
    {
        PassAttachment a = AttachmentOf(stencil, PassAttachment::kStencil);
        a.stencil = MTLRenderPassStencilAttachmentDescriptor::clearStencil(stencil);
        attachments->push_back(std::move(a));
    }
    // All checks come before the encoder is created and begun, so a refused pass leaves the
    // command buffer as it was and the caller gets null.
    for (const PassAttachment& a : *attachments)
        if (!CheckAttachment(a))
            return nullptr;

    auto* encoder = new MTLRenderCommandEncoder(self);
    if (!mtl::detail::BeginEncoder(self, encoder))
    {
        // The encoder never began, so it is marked as ended before its release. Otherwise the
        // destructor would report a missing endEncoding on top of the refusal.
        encoder->m_State->ended = true;
        MTLObject::release(encoder);
        return nullptr;
    }
    // Until the caller sets its own, the viewport and scissor cover the whole first attachment at
    // its level, with depth range 0 to 1. For a 1024 by 512 texture at level 1 that is 512 by 256.
    // A pass without attachments has no size to take, so both keep their initial values.
    if (!attachments->empty())
    {
        MTLTexture* first = attachments->front().texture.get();
        const size_t level = attachments->front().level;
        const size_t width = LevelDimension(MTLTexture::width(first), level);
        const size_t height = LevelDimension(MTLTexture::height(first), level);
        encoder->m_State->current.viewport = {0, 0, double(width), double(height), 0, 1};
        encoder->m_State->current.scissor = {0, 0, width, height};
    }
    encoder->m_State->attachments = std::move(attachments);
    // The caller gets an autoreleased object and must retain it to keep it beyond the pool.
    return MTLAutorelease(encoder);
}

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* buffer) : m_State(new State())
{
    m_State->buffer = buffer;
    m_State->device = MTLCommandBuffer::device(buffer);
    MTLObject::retain(buffer);
}

MTLRenderCommandEncoder::~MTLRenderCommandEncoder()
{
    if (!m_State->ended)
        ReportValidationError("render command encoder released without endEncoding");
    // The pointer lives in the state, so it is read out before the state is deleted. Deleting the
    // state also drops the bound objects, and the command buffer is released last.
    MTLCommandBuffer* buffer = m_State->buffer;
    delete m_State;
    MTLObject::release(buffer);
}

namespace
{
// Out of the setters' way: they run for every binding.
[[gnu::cold, gnu::noinline]] void ReportValidationErrorOf(const char* what, const char* message)
{
    // The message string is put together only once a check has failed, so a valid setter call
    // builds none.
    ReportValidationError(std::string(what) + message);
}

// Setters act only on an encoder that is still encoding.
inline MTLRenderCommandEncoder::State* Encoding(MTLRenderCommandEncoder* encoder, MTLRenderCommandEncoder::State* state)
{
    if (encoder == nullptr)
        return nullptr;
    // Use after the end is reported and answered with null, which makes the caller return with the
    // state unchanged. A null encoder gives null too, but silently, like messaging nil.
    if (state->ended)
    {
        ReportValidationErrorOf("render command encoder used after endEncoding", "");
        return nullptr;
    }
    return state;
}
} // namespace

// Declares a local named state for the code that follows and leaves the calling function when
// there is none. It holds a bare return, so it fits only functions returning void, and it belongs
// at their top, before anything uses the state.
#define KAVEL_MTL_ENCODING(self)                                                                                       \
    State* state = self != nullptr ? Encoding(self, self->m_State) : nullptr;                                          \
    if (state == nullptr)                                                                                              \
        return;

// Like the other fixed-state setters, this overwrites one part of the current record. Draws copy
// that record, so a change affects later draws and leaves those already recorded alone.
void MTLRenderCommandEncoder::setRenderPipelineState(MTLRenderCommandEncoder* self, const MTLRenderPipelineState* s)
{
    KAVEL_MTL_ENCODING(self)
    state->current.pipeline = s;
}

void MTLRenderCommandEncoder::setDepthStencilState(MTLRenderCommandEncoder* self, const MTLDepthStencilState* s)
{
    KAVEL_MTL_ENCODING(self)
    state->current.depthStencil = s;
}

void MTLRenderCommandEncoder::setStencilReferenceValue(MTLRenderCommandEncoder* self, uint32_t value)
{
    KAVEL_MTL_ENCODING(self)
    state->current.stencilReference = value;
}

void MTLRenderCommandEncoder::setCullMode(MTLRenderCommandEncoder* self, uint32_t mode)
{
    KAVEL_MTL_ENCODING(self)
    state->current.cullMode = mode;
}

void MTLRenderCommandEncoder::setFrontFacingWinding(MTLRenderCommandEncoder* self, uint32_t winding)
{
    KAVEL_MTL_ENCODING(self)
    state->current.winding = winding;
}

// The three values belong together and are replaced as a set, so none of them lingers from an
// earlier call.
void MTLRenderCommandEncoder::setDepthBias_slopeScale_clamp(MTLRenderCommandEncoder* self, float bias, float slope,
                                                            float clamp)
{
    KAVEL_MTL_ENCODING(self)
    state->current.depthBias = bias;
    state->current.slopeScale = slope;
    state->current.clamp = clamp;
}

void MTLRenderCommandEncoder::setTriangleFillMode(MTLRenderCommandEncoder* self, uint32_t mode)
{
    KAVEL_MTL_ENCODING(self)
    state->current.fillMode = mode;
}

void MTLRenderCommandEncoder::setViewport(MTLRenderCommandEncoder* self, MTLViewport viewport)
{
    KAVEL_MTL_ENCODING(self)
    state->current.viewport = viewport;
}

void MTLRenderCommandEncoder::setScissorRect(MTLRenderCommandEncoder* self, MTLScissorRect rect)
{
    KAVEL_MTL_ENCODING(self)
    state->current.scissor = rect;
}

namespace
{
inline bool CheckSlot(size_t index, const char* what)
{
    // The index is unsigned, so the upper bound is enough. A bad index is reported and the binding
    // skipped, leaving the encoder usable and its other slots unchanged.
    if (index < kBindingSlots)
        return true;
    ReportValidationErrorOf(what, ": index out of range");
    return false;
}
} // namespace

// Vertex bindings go to row 0 of the stage tables and fragment bindings to row 1. Record relies on
// this order when it numbers the stages.
void MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(MTLRenderCommandEncoder* self, const MTLBuffer* buffer,
                                                             size_t offset, size_t index)
{
    KAVEL_MTL_ENCODING(self)
    if (CheckSlot(index, "setVertexBuffer"))
        state->buffers[0][index].Bind(buffer, offset);
}

void MTLRenderCommandEncoder::setFragmentBuffer_offset_atIndex(MTLRenderCommandEncoder* self, const MTLBuffer* buffer,
                                                               size_t offset, size_t index)
{
    KAVEL_MTL_ENCODING(self)
    if (CheckSlot(index, "setFragmentBuffer"))
        state->buffers[1][index].Bind(buffer, offset);
}

// Binding replaces what the slot held, and a slot left with a null texture is skipped by Record.
void MTLRenderCommandEncoder::setVertexTexture_atIndex(MTLRenderCommandEncoder* self, const MTLTexture* texture,
                                                       size_t index)
{
    KAVEL_MTL_ENCODING(self)
    if (CheckSlot(index, "setVertexTexture"))
        state->textures[0][index].reset(const_cast<MTLTexture*>(texture));
}

void MTLRenderCommandEncoder::setFragmentTexture_atIndex(MTLRenderCommandEncoder* self, const MTLTexture* texture,
                                                         size_t index)
{
    KAVEL_MTL_ENCODING(self)
    if (CheckSlot(index, "setFragmentTexture"))
        state->textures[1][index].reset(const_cast<MTLTexture*>(texture));
}

void MTLRenderCommandEncoder::setVertexSamplerState_atIndex(MTLRenderCommandEncoder* self,
                                                            const MTLSamplerState* sampler, size_t index)
{
    KAVEL_MTL_ENCODING(self)
    if (CheckSlot(index, "setVertexSamplerState"))
        state->samplers[0][index].reset(const_cast<MTLSamplerState*>(sampler));
}

void MTLRenderCommandEncoder::setFragmentSamplerState_atIndex(MTLRenderCommandEncoder* self,
                                                              const MTLSamplerState* sampler, size_t index)
{
    KAVEL_MTL_ENCODING(self)
    if (CheckSlot(index, "setFragmentSamplerState"))
        state->samplers[1][index].reset(const_cast<MTLSamplerState*>(sampler));
}

namespace
{
// Completes a draw by adding the bindings to the copied state and hands it to the device. The
// record comes by value, so filling its lists leaves the encoder's current state without bindings.
void Record(MTLRenderCommandEncoder::State* state, MTLDrawRecord record)
{
    if (record.pipeline == nullptr)
        ReportValidationError("draw without a render pipeline state");
    // Leaves before the walk over both stages' slots and the hashing when the device keeps no
    // draws, so a draw then costs little more than its checks.
    if (!mtl::detail::RecordsDraws(state->device))
        return;
    const size_t window = mtl::detail::ConstantHashWindow(state->device);
    for (uint32_t stage = 0; stage < 2; ++stage)
        for (size_t i = 0; i < kBindingSlots; ++i)
        {
            const MTLBuffer* buffer = state->buffers[stage][i].buffer.get();
            const size_t offset = state->buffers[stage][i].offset;
            if (buffer != nullptr)
            {
                // Only slot 0 is hashed, over at most the device's window and never past the end
                // of the buffer. With length 1000, offset 900 and a window of 256, the last 100
                // bytes are hashed. Other slots, and an offset at or beyond the end, record 0. The
                // hash is taken at the draw, so later writes to the buffer do not alter it.
                uint64_t hash = 0;
                const size_t length = MTLBuffer::length(buffer);
                if (i == 0 && offset < length)
                    hash = mtl::detail::HashBytes(static_cast<const uint8_t*>(MTLBuffer::contents(buffer)) + offset,
                                                  std::min(window, length - offset));
                // Stages are recorded from 1, so vertex bindings carry 1 and fragment bindings 2.
                // Empty slots add no entry, which is why the slot index is stored alongside.
                record.buffers.push_back({stage + 1, i, buffer, offset, hash});
            }
            if (state->textures[stage][i].get() != nullptr)
                record.textures.push_back({stage + 1, i, state->textures[stage][i].get()});
            if (state->samplers[stage][i].get() != nullptr)
                record.samplers.push_back({stage + 1, i, state->samplers[stage][i].get()});
        }
    mtl::detail::RecordDraw(state->device, std::move(record));
}
} // namespace

void MTLRenderCommandEncoder::drawPrimitives_vertexStart_vertexCount(MTLRenderCommandEncoder* self,
                                                                     uint32_t primitiveType, size_t vertexStart,
                                                                     size_t vertexCount)
{
    // Works on a copy of the current state, so the primitive type and vertex range belong to this
    // draw alone and do not carry over to the next.
    KAVEL_MTL_ENCODING(self)
    MTLDrawRecord record = state->current;
    record.primitiveType = primitiveType;
    record.vertexStart = vertexStart;
    record.vertexCount = vertexCount;
    Record(state, std::move(record));
}

void MTLRenderCommandEncoder::drawIndexedPrimitives_indexCount_indexType_indexBuffer_indexBufferOffset(
    MTLRenderCommandEncoder* self, uint32_t primitiveType, size_t indexCount, uint32_t indexType,
    const MTLBuffer* indexBuffer, size_t indexBufferOffset)
{
    KAVEL_MTL_ENCODING(self)
    const size_t indexBytes = indexType == 0 ? 2 : 4;
    if (indexBuffer == nullptr || indexBufferOffset % indexBytes != 0 ||
        indexBufferOffset + indexCount * indexBytes > MTLBuffer::length(indexBuffer))
    {
        ReportValidationError("drawIndexedPrimitives: indices outside the index buffer");
        return;
    }
    MTLDrawRecord record = state->current;
    record.primitiveType = primitiveType;
    // Marks which set of fields counts: indexed draws fill the index fields and leave the vertex
    // start and count as the current state has them.
    record.indexed = true;
    record.indexCount = indexCount;
    record.indexType = indexType;
    record.indexBuffer = indexBuffer;
    record.indexBufferOffset = indexBufferOffset;
    Record(state, std::move(record));
}

void MTLRenderCommandEncoder::endEncoding(MTLRenderCommandEncoder* self)
{
    KAVEL_MTL_ENCODING(self)
    state->ended = true;
    mtl::detail::EndEncoder(state->buffer, self);
    mtl::detail::AddWork(state->buffer,
                         [attachments = std::move(state->attachments)](uint64_t number)
                         {
                             // All loads finish before the first store. Interleaving them would
                             // let the load of a later attachment overwrite what an earlier one
                             // had just stored or resolved into the same texture.
                             for (const PassAttachment& a : *attachments)
                                 ApplyLoad(a, number);
                             for (const PassAttachment& a : *attachments)
                                 ApplyStore(a, number);
                         });
}

#undef KAVEL_MTL_ENCODING

// ---- blit encoder -----------------------------------------------------------------------

MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder(MTLCommandBuffer* self)
{
    if (self == nullptr)
        return nullptr;
    auto* encoder = new MTLBlitCommandEncoder(self);
    if (!mtl::detail::BeginEncoder(self, encoder))
    {
        // As with the render encoder, an encoder that never began is marked ended so that its
        // release reports nothing.
        encoder->m_Ended = true;
        MTLObject::release(encoder);
        return nullptr;
    }
    return MTLAutorelease(encoder);
}

MTLBlitCommandEncoder::MTLBlitCommandEncoder(MTLCommandBuffer* buffer) : m_Buffer(buffer)
{
    // Keeps the command buffer alive for as long as copies may be added to it. The destructor
    // releases it.
    MTLObject::retain(m_Buffer);
}

MTLBlitCommandEncoder::~MTLBlitCommandEncoder()
{
    if (!m_Ended)
        ReportValidationError("blit command encoder released without endEncoding");
    MTLObject::release(m_Buffer);
}

namespace
{
// Gate for every blit method: null is ignored silently, use after the end is reported. Callers
// work out the flag with a null test of their own, so a null encoder arrives here with false and
// is caught by the first test.
bool BlitEncoding(const MTLBlitCommandEncoder* encoder, bool ended)
{
    if (encoder == nullptr)
        return false;
    if (ended)
        ReportValidationError("blit command encoder used after endEncoding");
    return !ended;
}

// Byte ranges of a texture region for a blit: block columns and rows.
struct BlitRegion
{
    // rowBytes and rows describe the region, while pitch and planeBytes are the strides of the
    // whole level. firstByte is where the region starts in the level's storage.
    size_t rowBytes = 0, rows = 0, firstByte = 0, pitch = 0, planeBytes = 0;
};

// Checks the region and turns it into byte strides, writing to out only when it returns true.
// Multisample textures and regions with an empty side are refused.
bool BlitRegionOf(MTLTexture* texture, size_t slice, size_t level, MTLOrigin origin, MTLSize size, BlitRegion& out)
{
    const mtl::detail::FormatInfo info = mtl::detail::GetFormatInfo(MTLTexture::pixelFormat(texture));
    if (MTLTexture::StorageOf(texture, slice, level) == nullptr || MTLTexture::sampleCount(texture) > 1)
        return false;
    const size_t width = LevelDimension(MTLTexture::width(texture), level);
    const size_t height = LevelDimension(MTLTexture::height(texture), level);
    const size_t depth =
        MTLTexture::textureType(texture) == MTLTextureType3D ? LevelDimension(MTLTexture::depth(texture), level) : 1;
    // The limits are those of the level, not of the full texture. The origin must fall on a block
    // corner, because the copy moves whole blocks.
    if (size.width == 0 || size.height == 0 || size.depth == 0 || origin.x + size.width > width ||
        origin.y + size.height > height || origin.z + size.depth > depth || origin.x % info.blockWidth != 0 ||
        origin.y % info.blockHeight != 0)
        return false;
    // Everything is counted in blocks, which for plain formats are single pixels. Take 4x4 blocks
    // of 8 bytes and a 16 by 16 level: pitch is 4 * 8 = 32 and planeBytes 4 * 32 = 128. A region
    // of 8 by 4 at (4, 8, 0) has rowBytes 16, rows 1 and firstByte 2 * 32 + 1 * 8 = 72.
    out.pitch = mtl::detail::BlockColumns(info, width) * info.bytesPerBlock;
    out.planeBytes = out.pitch * mtl::detail::BlockRows(info, height);
    out.rowBytes = mtl::detail::BlockColumns(info, size.width) * info.bytesPerBlock;
    out.rows = mtl::detail::BlockRows(info, size.height);
    out.firstByte = origin.z * out.planeBytes + (origin.y / info.blockHeight) * out.pitch +
                    (origin.x / info.blockWidth) * info.bytesPerBlock;
    return true;
}
} // namespace

void MTLBlitCommandEncoder::
    copyFromTexture_sourceSlice_sourceLevel_sourceOrigin_sourceSize_toTexture_destinationSlice_destinationLevel_destinationOrigin(
        MTLBlitCommandEncoder* self, MTLTexture* source, size_t sourceSlice, size_t sourceLevel, MTLOrigin sourceOrigin,
        MTLSize sourceSize, MTLTexture* destination, size_t destinationSlice, size_t destinationLevel,
        MTLOrigin destinationOrigin)
{
    if (!BlitEncoding(self, self != nullptr && self->m_Ended))
        return;
    BlitRegion from, to;
    // Equal formats mean equal blocks, so one size gives the same rowBytes and rows on both sides.
    // That is why the copy can use those of the source for both, while each side keeps its own
    // strides.
    if (source == nullptr || destination == nullptr ||
        MTLTexture::pixelFormat(source) != MTLTexture::pixelFormat(destination) ||
        !BlitRegionOf(source, sourceSlice, sourceLevel, sourceOrigin, sourceSize, from) ||
        !BlitRegionOf(destination, destinationSlice, destinationLevel, destinationOrigin, sourceSize, to))
    {
        ReportValidationError("copyFromTexture: textures of different formats or a region outside them");
        return;
    }
    // The closure copies these Refs, which keep both textures alive until the work runs, even if
    // the caller releases them right after encoding.
    Ref<MTLTexture> src(source), dst(destination);
    const size_t depth = sourceSize.depth;
    mtl::detail::AddWork(self->m_Buffer,
                         [=](uint64_t number)
                         {
                             // Storage is looked up when the work runs. The slice, level and
                             // region were checked during encoding, so the result is used without
                             // another test.
                             const uint8_t* in =
                                 MTLTexture::StorageOf(src.get(), sourceSlice, sourceLevel) + from.firstByte;
                             uint8_t* out =
                                 MTLTexture::StorageOf(dst.get(), destinationSlice, destinationLevel) + to.firstByte;
                             // Rows are copied one at a time because the two levels may differ in
                             // width, and so in pitch. For 3D textures the outer loop moves one
                             // depth plane further on each side.
                             for (size_t z = 0; z < depth; ++z)
                                 for (size_t row = 0; row < from.rows; ++row)
                                     std::memmove(out + z * to.planeBytes + row * to.pitch,
                                                  in + z * from.planeBytes + row * from.pitch, from.rowBytes);
                             dst.get()->MarkWritten(number);
                         });
}

void MTLBlitCommandEncoder::copyFromBuffer_sourceOffset_toBuffer_destinationOffset_size(
    MTLBlitCommandEncoder* self, MTLBuffer* source, size_t sourceOffset, MTLBuffer* destination,
    size_t destinationOffset, size_t size)
{
    if (!BlitEncoding(self, self != nullptr && self->m_Ended))
        return;
    if (source == nullptr || destination == nullptr || sourceOffset + size > MTLBuffer::length(source) ||
        destinationOffset + size > MTLBuffer::length(destination) || sourceOffset + size < sourceOffset)
    {
        ReportValidationError("copyFromBuffer: range outside a buffer");
        return;
    }
    // Both buffers are held until the work runs. Their contents are read at that point, so bytes
    // the CPU writes after encoding but before then are included in the copy.
    Ref<MTLBuffer> src(source), dst(destination);
    mtl::detail::AddWork(self->m_Buffer,
                         [=](uint64_t)
                         {
                             // Source and destination may be the same buffer with overlapping
                             // ranges, which memmove handles and memcpy would not.
                             std::memmove(static_cast<uint8_t*>(MTLBuffer::contents(dst.get())) + destinationOffset,
                                          static_cast<const uint8_t*>(MTLBuffer::contents(src.get())) + sourceOffset,
                                          size);
                         });
}

namespace
{
// Turns one stored component into a float so that all filterable formats can be averaged alike.
// Normalized integers map to 0 to 1, so the byte 51 reads as 0.2. Wider values go through memcpy
// because the pointer need not be aligned for their type.
float ReadComponent(const uint8_t* p, mtl::detail::ComponentKind kind)
{
    using mtl::detail::ComponentKind;
    switch (kind)
    {
    case ComponentKind::Unorm8:
        return p[0] / 255.0f;
    case ComponentKind::Unorm16:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v / 65535.0f;
    }
    case ComponentKind::Float16:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return mtl::detail::HalfToFloat(v);
    }
    case ComponentKind::Float32:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case ComponentKind::None:
        break;
    }
    return 0;
}

// The inverse of ReadComponent. Float formats take the value as it is, while normalized ones are
// clamped and rounded.
void WriteComponent(uint8_t* p, mtl::detail::ComponentKind kind, float value)
{
    using mtl::detail::ComponentKind;
    switch (kind)
    {
    case ComponentKind::Unorm8:
        // Adding 0.5 before the cast rounds to nearest, where the cast alone would cut off. An
        // average of 0.5 gives 127.5 + 0.5 and is stored as 128, not 127. The clamp keeps the
        // result within a byte.
        p[0] = static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
        break;
    case ComponentKind::Unorm16:
    {
        const uint16_t v = static_cast<uint16_t>(std::clamp(value, 0.0f, 1.0f) * 65535.0f + 0.5f);
        std::memcpy(p, &v, 2);
        break;
    }
    case ComponentKind::Float16:
    {
        const uint16_t v = mtl::detail::FloatToHalf(value);
        std::memcpy(p, &v, 2);
        break;
    }
    case ComponentKind::Float32:
        std::memcpy(p, &value, 4);
        break;
    case ComponentKind::None:
        break;
    }
}

// Level l from level l - 1 of one 2D slice, averaging each 2x2 box (1x2 or
// 2x1 at an edge of size 1).
void DownsampleLevel(MTLTexture* texture, size_t slice, size_t level)
{
    const mtl::detail::FormatInfo info = mtl::detail::GetFormatInfo(MTLTexture::pixelFormat(texture));
    // Components are taken to be of equal size and packed side by side, so an 8-byte pixel with
    // four components has 2 bytes for each. The format must have a component kind, which
    // generateMipmapsForTexture checks.
    const size_t componentBytes = info.bytesPerBlock / info.components;
    const size_t srcWidth = LevelDimension(MTLTexture::width(texture), level - 1);
    const size_t srcHeight = LevelDimension(MTLTexture::height(texture), level - 1);
    const size_t width = LevelDimension(MTLTexture::width(texture), level);
    const size_t height = LevelDimension(MTLTexture::height(texture), level);
    // The level above must already hold its final pixels, and level must be at least 1. Both
    // levels are addressed as tightly packed rows, with the width as the row length.
    const uint8_t* src = MTLTexture::StorageOf(texture, slice, level - 1);
    uint8_t* dst = MTLTexture::StorageOf(texture, slice, level);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < info.components; ++c)
            {
                float sum = 0;
                int count = 0;
                for (size_t dy = 0; dy < 2; ++dy)
                    for (size_t dx = 0; dx < 2; ++dx)
                    {
                        // On a side of size 1 the second sample is clamped back onto the first. It
                        // is then read twice and counted twice, so the divisor stays 4 and the
                        // average still comes out right.
                        const size_t sx = std::min(x * 2 + dx, srcWidth - 1);
                        const size_t sy = std::min(y * 2 + dy, srcHeight - 1);
                        sum += ReadComponent(src + (sy * srcWidth + sx) * info.bytesPerBlock + c * componentBytes,
                                             info.kind);
                        ++count;
                    }
                // Each component is averaged on its own. Four bytes of 0, 0, 255 and 255 sum to
                // 2.0, and 2.0 / 4 = 0.5 is written as 128.
                WriteComponent(dst + (y * width + x) * info.bytesPerBlock + c * componentBytes, info.kind, sum / count);
            }
}
} // namespace

void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLBlitCommandEncoder* self, MTLTexture* texture)
{
    if (!BlitEncoding(self, self != nullptr && self->m_Ended))
        return;
    const mtl::detail::FormatInfo info = mtl::detail::GetFormatInfo(MTLTexture::pixelFormat(texture));
    const uint32_t type = MTLTexture::textureType(texture);
    if (texture == nullptr || info.kind == mtl::detail::ComponentKind::None ||
        (type != MTLTextureType2D && type != MTLTextureType2DArray && type != MTLTextureTypeCube))
    {
        ReportValidationError("generateMipmapsForTexture: no filter for this texture's type or pixel format");
        return;
    }
    Ref<MTLTexture> target(texture);
    mtl::detail::AddWork(self->m_Buffer,
                         [target, type](uint64_t number)
                         {
                             MTLTexture* t = target.get();
                             // A cube has six faces stored as slices, so the count is fixed for
                             // it. The other accepted types take it from the array length.
                             const size_t slices = type == MTLTextureTypeCube ? 6 : MTLTexture::arrayLength(t);
                             for (size_t slice = 0; slice < slices; ++slice)
                                 for (size_t level = 1; level < MTLTexture::mipmapLevelCount(t); ++level)
                                     DownsampleLevel(t, slice, level);
                             t->MarkWritten(number);
                         });
}

void MTLBlitCommandEncoder::endEncoding(MTLBlitCommandEncoder* self)
{
    if (!BlitEncoding(self, self != nullptr && self->m_Ended))
        return;
    // Nothing is queued here, unlike in the render encoder: each blit added its own work when it
    // was called, so the blits stand in call order. Ending only closes the encoder on the command
    // buffer.
    self->m_Ended = true;
    mtl::detail::EndEncoder(self->m_Buffer, self);
}
