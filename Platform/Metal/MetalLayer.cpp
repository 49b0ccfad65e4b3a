// The layer that hands out drawables, and its drawables.

#include "Platform/Metal/MetalInternal.h"

#include <chrono>

// Keeps a fixed set of drawable slots for a layer and lends them out: nextDrawable picks a slot
// whose drawable only the layer holds, remakes it if its texture no longer matches the layer's
// size or format, and returns it with an extra autoreleased reference. The retain count is what
// marks a drawable as in use, so there is no separate free list. A new size or format is only
// stored by its setter and takes effect at the next nextDrawable call. On a present,
// DrawablePresented counts it and passes the texture to the handler.
struct CAMetalLayer::State
{
    MTLDevice* device = nullptr; // retained
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    size_t width = 1, height = 1;
    bool framebufferOnly = true;
    bool presentsWithTransaction = false;
    bool drawsAsynchronously = false;
    bool drawablesWithoutTexture = false;
    MTLClearColor backgroundColor{0.0, 0.0, 0.0, 0.0};
    CAMetalDrawable* drawables[kDrawables] = {}; // retained
    std::function<void(MTLTexture*)> presentHandler;
    std::atomic<uint64_t> presented{0};
};

// Takes over the caller's reference to the texture without retaining it. The layer is kept as a
// plain pointer: it retains its drawables, so retaining it back would make a cycle that is never
// freed.
CAMetalDrawable::CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture) : m_Layer(layer), m_Texture(texture) {}

CAMetalDrawable::~CAMetalDrawable()
{
    MTLObject::release(m_Texture);
}

MTLTexture* CAMetalDrawable::texture(const CAMetalDrawable* self)
{
    return self != nullptr ? self->m_Texture : nullptr;
}

CAMetalLayer* CAMetalDrawable::layer(const CAMetalDrawable* self)
{
    return self != nullptr ? self->m_Layer : nullptr;
}

CAMetalLayer::CAMetalLayer() : m_State(new State()) {}

CAMetalLayer::~CAMetalLayer()
{
    // A drawable may still be held elsewhere when the layer goes. Clearing its back pointer makes
    // DrawablePresented return early for it instead of reaching the deleted state; its texture
    // stays valid, as the drawable owns a reference to it.
    for (CAMetalDrawable*& drawable : m_State->drawables)
    {
        if (drawable != nullptr)
            drawable->m_Layer = nullptr;
        MTLAssign<CAMetalDrawable>(&drawable, nullptr);
    }
    MTLObject::release(m_State->device);
    delete m_State;
}

void CAMetalLayer::setDevice(CAMetalLayer* self, MTLDevice* device)
{
    if (self != nullptr)
        MTLAssign(&self->m_State->device, device);
}

MTLDevice* CAMetalLayer::device(const CAMetalLayer* self)
{
    return self != nullptr ? self->m_State->device : nullptr;
}

void CAMetalLayer::setPixelFormat(CAMetalLayer* self, uint32_t format)
{
    if (self == nullptr)
        return;
    if (format != MTLPixelFormatBGRA8Unorm && format != MTLPixelFormatBGRA8Unorm_sRGB)
    {
        mtl::detail::ReportValidationError("setPixelFormat: a layer draws in BGRA8Unorm or BGRA8Unorm_sRGB");
        return;
    }
    self->m_State->pixelFormat = format;
}

uint32_t CAMetalLayer::pixelFormat(const CAMetalLayer* self)
{
    return self != nullptr ? self->m_State->pixelFormat : 0;
}

void CAMetalLayer::setFramebufferOnly(CAMetalLayer* self, bool framebufferOnly)
{
    if (self != nullptr)
        self->m_State->framebufferOnly = framebufferOnly;
}

void CAMetalLayer::setDrawableSize(CAMetalLayer* self, size_t width, size_t height)
{
    if (self == nullptr)
        return;
    // One zero side rejects the whole call: 0 x 600 leaves both old values, so the stored size is
    // at least 1 x 1.
    if (width == 0 || height == 0)
    {
        mtl::detail::ReportValidationError("setDrawableSize: empty size");
        return;
    }
    self->m_State->width = width;
    self->m_State->height = height;
}

MTLSize CAMetalLayer::drawableSize(const CAMetalLayer* self)
{
    return self != nullptr ? MTLSize{self->m_State->width, self->m_State->height, 1} : MTLSize{0, 0, 0};
}

bool CAMetalLayer::framebufferOnly(const CAMetalLayer* self)
{
    // No layer reads as true, which is also a new layer's default.
    return self == nullptr || self->m_State->framebufferOnly;
}

void CAMetalLayer::setPresentsWithTransaction(CAMetalLayer* self, bool presentsWithTransaction)
{
    if (self != nullptr)
        self->m_State->presentsWithTransaction = presentsWithTransaction;
}

bool CAMetalLayer::presentsWithTransaction(const CAMetalLayer* self)
{
    return self != nullptr && self->m_State->presentsWithTransaction;
}

void CAMetalLayer::setDrawsAsynchronously(CAMetalLayer* self, bool drawsAsynchronously)
{
    if (self != nullptr)
        self->m_State->drawsAsynchronously = drawsAsynchronously;
}

bool CAMetalLayer::drawsAsynchronously(const CAMetalLayer* self)
{
    return self != nullptr && self->m_State->drawsAsynchronously;
}

void CAMetalLayer::setBackgroundColor(CAMetalLayer* self, const MTLClearColor& color)
{
    if (self != nullptr)
        self->m_State->backgroundColor = color;
}

MTLClearColor CAMetalLayer::backgroundColor(const CAMetalLayer* self)
{
    return self != nullptr ? self->m_State->backgroundColor : MTLClearColor{0.0, 0.0, 0.0, 0.0};
}

void CAMetalLayer::SetDrawablesWithoutTexture(CAMetalLayer* self, bool withoutTexture)
{
    if (self != nullptr)
        self->m_State->drawablesWithoutTexture = withoutTexture;
}

CAMetalDrawable* CAMetalLayer::nextDrawable(CAMetalLayer* self)
{
    if (self == nullptr || self->m_State->device == nullptr)
        return nullptr;
    State* state = self->m_State;
    // Not kept by the layer, so it does not point back at it.
    if (state->drawablesWithoutTexture)
        return MTLAutorelease(new CAMetalDrawable(nullptr, nullptr));
    // A drawable no one but the layer holds, made anew when the layer's size
    // or format changed; null when all are in use.
    auto freeDrawable = [self, state]() -> CAMetalDrawable*
    {
        // Slots are tried in order, so a later slot stays empty until the ones before it are in
        // use.
        for (CAMetalDrawable*& drawable : state->drawables)
        {
            // The slot's own reference counts as 1; more means that a caller or a pool still has
            // the drawable.
            if (drawable != nullptr && MTLObject::retainCount(drawable) > 1)
                continue;
            const MTLTexture* texture = CAMetalDrawable::texture(drawable);
            // The null test comes first so that an empty slot skips the comparisons. After a
            // resize from 800 x 600 to 1024 x 768, a free drawable is replaced when its turn
            // comes, while one in use keeps its old texture until it is given back.
            if (drawable == nullptr || MTLTexture::width(texture) != state->width ||
                MTLTexture::height(texture) != state->height || MTLTexture::pixelFormat(texture) != state->pixelFormat)
            {
                auto* descriptor = new MTLTextureDescriptor();
                MTLTextureDescriptor::setPixelFormat(descriptor, state->pixelFormat);
                MTLTextureDescriptor::setWidth(descriptor, state->width);
                MTLTextureDescriptor::setHeight(descriptor, state->height);
                MTLTexture* made = MTLDevice::newTextureWithDescriptor(state->device, descriptor);
                MTLObject::release(descriptor);
                if (drawable != nullptr)
                    drawable->m_Layer = nullptr;
                MTLObject::release(drawable);
                // The slot keeps the drawable's first reference and the drawable takes over the
                // texture's, so neither is released here.
                drawable = new CAMetalDrawable(self, made);
            }
            return drawable;
        }
        return nullptr;
    };
    CAMetalDrawable* drawable = freeDrawable();
    // In deterministic mode committed buffers wait for CompleteUpTo, so running out of drawables
    // gives null at once instead of waiting.
    if (drawable == nullptr && !mtl::detail::IsDeterministic(self->m_State->device))
    {
        // Completions give drawables back; they are signalled under this lock.
        std::unique_lock<std::mutex> lock(mtl::detail::TimelineMutex());
        // The predicate runs once before sleeping, so a drawable given back between the first try
        // and the lock is not missed. It runs with the lock held: nothing freeDrawable reaches may
        // lock TimelineMutex itself.
        mtl::detail::TimelineDone().wait_for(lock, std::chrono::seconds(1),
                                             [&]
                                             {
                                                 drawable = freeDrawable();
                                                 return drawable != nullptr;
                                             });
    }
    if (drawable == nullptr)
        return nullptr;
    // Raises the count from 1 to 2, which marks the drawable as taken. The pool's release brings
    // it back to 1; without this retain the pool would drop the slot's own reference.
    MTLObject::retain(drawable);
    return MTLAutorelease(drawable);
}

void CAMetalLayer::SetPresentHandler(CAMetalLayer* self, std::function<void(MTLTexture*)> handler)
{
    if (self != nullptr)
        self->m_State->presentHandler = std::move(handler);
}

uint64_t CAMetalLayer::PresentedCount(const CAMetalLayer* self)
{
    return self != nullptr ? self->m_State->presented.load() : 0;
}

namespace mtl::detail
{
void DrawablePresented(CAMetalDrawable* drawable)
{
    // Null for drawables made without a texture and for those whose layer is gone; these are
    // neither counted nor passed to a handler.
    CAMetalLayer* layer = CAMetalDrawable::layer(drawable);
    if (layer == nullptr)
        return;
    layer->state()->presented.fetch_add(1);
    // The count is raised first, so a handler that reads PresentedCount finds this present
    // included. Calling an empty std::function would throw, hence the test.
    if (layer->state()->presentHandler)
        layer->state()->presentHandler(CAMetalDrawable::texture(drawable));
}
} // namespace mtl::detail
