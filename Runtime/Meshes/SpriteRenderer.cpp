/*
 * Puts sprites on screen in two stages. The component resolves its sprite, puts the sprite's
 * textures into a property sheet, and on the main thread or in jobs fills render nodes with copies
 * of its colour and flips and a counted reference to the sprite's geometry. The draw callbacks
 * then work from the nodes alone: they write the geometry into dynamic vertex buffers, one sprite
 * at a time or many together through geometry jobs, and the cleanup callback gives the reference
 * back. InitializeClass has to register the fillers before any node can come from here.
 */
#include "Runtime/Meshes/SpriteRenderer.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/BatchVertexTransform.h"
#include "Runtime/Meshes/SpriteRenderData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/AnimationBindingInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cstring>
#include <new>

KAVEL_IMPLEMENT_CLASS(SpriteRenderer)

namespace
{
// These two bits build the table below: 13 plus 2 for the normal is 15, plus 128 for the tangent
// is 141, and with both it is 143.
constexpr uint32_t kNormalChannelBit = 1u << 1;
constexpr uint32_t kTangentChannelBit = 1u << 7;
// Position, colour and uv, with the normal and tangent as the pass wants.
constexpr uint32_t kSpriteFormatChannels[4] = {13, 15, 141, 143};
// Same order as kSpriteFormatChannels, because one index picks from both tables.
StaticVertexFormat g_SpriteVertexFormats[4] = {StaticVertexFormat(13), StaticVertexFormat(15), StaticVertexFormat(141),
                                               StaticVertexFormat(143)};

// Batched draws use 16-bit indices with the base vertex added in.
constexpr uint32_t kMaxBatchVertices = 32768;
// With 128 jobs per draw this allows up to 8192 sprites in one draw, if the vertex limit is not
// met first.
constexpr uint32_t kMaxSpritesPerJob = 64;
constexpr uint32_t kMaxJobsPerDraw = 128;

// Registering and unregistering the binding must use the same number.
constexpr int32_t kSpriteAnimationBindingType = 23;

// Bit 0 of the index stands for the normal and bit 1 for the tangent. PickDrawFormat reads these
// bits back, so the order of the tables depends on them.
uint32_t SpriteFormatIndex(uint32_t passChannelMask)
{
    return ((passChannelMask & kTangentChannelBit) != 0 ? 2u : 0u) +
           ((passChannelMask & kNormalChannelBit) != 0 ? 1u : 0u);
}

const ShaderChannelBindings& Channels(const void* passChannels)
{
    return *static_cast<const ShaderChannelBindings*>(passChannels);
}

// The vertex layout of one draw. Its members are derived together from the pass, so that the bytes
// written, the stride and the declaration agree.
struct SpriteDrawFormat
{
    uint32_t channels;
    uint32_t stride;
    bool wantsNormal;
    bool wantsTangent;
    VertexDeclaration* declaration;
};

SpriteDrawFormat PickDrawFormat(const ShaderChannelBindings& bindings)
{
    const uint32_t index = SpriteFormatIndex(bindings.channelMask);
    // Only the pass's normal and tangent bits matter here; position, colour and uv are written
    // whether the pass asks for them or not.
    const uint32_t channels = kSpriteFormatChannels[index];
    VertexFormat* format = g_SpriteVertexFormats[index].GetVertexFormat();
    return SpriteDrawFormat{channels, ComputeVertexStride(channels, kDefaultChannelFormats), (index & 1u) != 0,
                            (index & 2u) != 0,
                            format != nullptr ? format->GetVertexDeclaration(bindings.channelMask) : nullptr};
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

uint32_t PackedColor(const ColorRGBA& color, bool linear)
{
    const ColorRGBA32 packed = SpriteVertexColor(color, linear);
    uint32_t word;
    // Copying the bytes keeps the colour's order in memory and avoids reading one type through a
    // pointer to another.
    std::memcpy(&word, &packed, sizeof word);
    return word;
}

// One sprite's vertices under the matrix and its indices raised by the base
// vertex; returns the bytes of vertices written.
size_t WriteSpriteGeometry(uint8_t* vertices, uint16_t* indices, const SharedSpriteRenderData& data,
                           const Matrix4x4f& matrix, uint32_t color, bool wantsNormal, bool wantsTangent,
                           uint32_t baseVertex)
{
    // Either output may be null and is then skipped. TransformSpriteVertices gives the bytes of
    // one vertex, hence the product below. With a base of 100, the index 2 is written as 102; the
    // batch limit keeps such sums within 16 bits.
    const uint32_t vertexCount = static_cast<uint32_t>(data.vertices.size());
    size_t written = 0;
    if (vertices != nullptr)
        written =
            static_cast<size_t>(vertexCount) * TransformSpriteVertices(data.vertices.data(), vertexCount, matrix,
                                                                       vertices, color, wantsNormal, wantsTangent);
    if (indices != nullptr)
    {
        if (baseVertex == 0)
            std::memcpy(indices, data.indices.data(), data.indices.size() * sizeof(uint16_t));
        else
            for (size_t i = 0; i < data.indices.size(); ++i)
                indices[i] = static_cast<uint16_t>(data.indices[i] + baseVertex);
    }
    return written;
}

// A mirror in local space, used before the world transform so that the sprite flips about its own
// origin whatever its rotation.
Matrix4x4f FlipMatrix(bool flipX, bool flipY)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    if (flipX)
        matrix.Get(0, 0) = -1.0f;
    if (flipY)
        matrix.Get(1, 1) = -1.0f;
    return matrix;
}

// --- Batches -------------------------------------------------------------------

struct SpriteBatchEntry
{
    const SharedSpriteRenderData* data; // the node's reference keeps it alive
    ColorRGBA color;
    // Holds the channels of the chosen format; the job reads only the normal and tangent bits from
    // it.
    uint32_t channelMask;
    Matrix4x4f matrix;
};

// What one geometry job writes. The device fills the output first and
// hands the job a pointer to it, which is why it leads.
struct SpriteBatchJobData
{
    GeometryJobData output;
    // Vertices that earlier jobs of the same draw write. Knowing it in advance lets the jobs run
    // without waiting for each other.
    uint32_t baseVertex = 0;
    uint32_t count = 0;
    // Totals over the entries, passed to the device in the job's instruction.
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    bool linear = false;
    // A fixed array keeps the job in a single allocation, which the job itself frees.
    SpriteBatchEntry entries[kMaxSpritesPerJob];
};

void SpriteBatchGeometryJob(void* jobData)
{
    auto* job = static_cast<SpriteBatchJobData*>(jobData);
    auto* vertices = static_cast<uint8_t*>(job->output.vertexData);
    auto* indices = static_cast<uint16_t*>(job->output.indexData);
    // Advances with each sprite: after a base of 100 and a sprite of four vertices, the next
    // sprite's indices start at 104.
    uint32_t baseVertex = job->baseVertex;
    for (uint32_t i = 0; i < job->count; ++i)
    {
        const SpriteBatchEntry& entry = job->entries[i];
        const size_t written = WriteSpriteGeometry(
            vertices, indices, *entry.data, entry.matrix, PackedColor(entry.color, job->linear),
            (entry.channelMask & kNormalChannelBit) != 0, (entry.channelMask & kTangentChannelBit) != 0, baseVertex);
        // A null output has to stay null, since WriteSpriteGeometry tells by it that there is
        // nothing to write.
        if (vertices != nullptr)
            vertices += written;
        if (indices != nullptr)
            indices += entry.data->indices.size();
        baseVertex += static_cast<uint32_t>(entry.data->vertices.size());
    }
    // The job owns its data and frees it last; whoever scheduled it must not touch the block once
    // the job may have run.
    KavelDelete(job, kMemTempJobAlloc);
}

const SpriteNodeData* NodeData(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    return static_cast<const SpriteNodeData*>(queue.GetNode(nodeIndex).customData);
}

// The batch walk reads each node's matrix and custom data, and through it
// the geometry's counts: nodes are asked for ahead, their custom data once
// the node is in.
constexpr uint32_t kPrefetchBatchNode = 8;
constexpr uint32_t kPrefetchBatchData = 4;

// Inlined where it is used: on its own, the compiler finds that it only reads
// memory and drops the call, prefetches and all.
__attribute__((always_inline)) inline void PrefetchBatchNode(const RenderNodeQueue& queue, const BatchDrawRequest& request,
                                                             uint32_t position, bool data)
{
    // Positions past the end are ignored, so the walk can ask ahead right up to its last node.
    if (position >= request.count)
        return;
    const RenderNode& node = queue.GetNode(request.instances[position].nodeIndex);
    if (!data)
        PrefetchBytes(&node, sizeof(RenderNode));
    else if (node.customData != nullptr)
        __builtin_prefetch(node.customData);
}

// Null for a node without custom data, and for one whose geometry was absent or already given
// back; the batch walk skips both.
const SharedSpriteRenderData* NodeGeometry(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    const SpriteNodeData* data = NodeData(queue, nodeIndex);
    return data != nullptr ? data->sharedData : nullptr;
}

// --- Animation -----------------------------------------------------------------

class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    void SetPPtrValue(const BoundCurve& bound, int32_t value) const override
    {
        // The curve's value is the sprite's instance ID. SetSprite returns early for an unchanged
        // ID, so playing the same key again costs little.
        static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(value);
    }
    int32_t GetPPtrValue(const BoundCurve& bound) const override
    {
        return static_cast<SpriteRenderer*>(bound.targetObject)->GetSpriteID();
    }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        // Only object reference curves on this one field are taken; anything else is refused.
        if (!pptrCurve || attribute == nullptr || std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        binding.attribute = 0;
        return true;
    }
    int32_t BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return Sprite::kClassID; }
};

// Owned by this file from InitializeClass to CleanupClass; it stays null when there is no
// animation module.
SpriteRendererAnimationBinding* g_AnimationBinding = nullptr;
} // namespace

ColorRGBA32 SpriteVertexColor(const ColorRGBA& color, bool linear)
{
    if (!linear)
        return ColorRGBA32::FromColorRGBA(color);
    // Converted as floats, before packing to bytes, so that dark colours do not lose steps twice.
    // Alpha is not gamma encoded and passes unchanged.
    return ColorRGBA32::FromColorRGBA(
        ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a));
}

// Reads the same table as the draws, so code that prepares sprite vertices elsewhere gets the
// layout that the draws here use.
uint32_t GetSpriteVertexChannels(uint32_t passChannelMask)
{
    return kSpriteFormatChannels[SpriteFormatIndex(passChannelMask)];
}

uint32_t GetSpriteVertexStride(uint32_t passChannelMask)
{
    return ComputeVertexStride(GetSpriteVertexChannels(passChannelMask), kDefaultChannelFormats);
}

namespace
{
// What a sprite's render data puts into a renderer's sheet.
struct SpriteTextureProperties
{
    TextureID mainTexture = 0;
    Vector4f texelSize = Vector4f(0, 0, 0, 0);
    // Tells an alpha texture that was found from one that was not; the ID alone could not, as it
    // is zero by default.
    bool alphaResolves = false;
    TextureID alphaTexture = 0;

    bool SameAs(const SpriteTextureProperties& other) const
    {
        // Bit for bit: the sheet holds the bits.
        return mainTexture == other.mainTexture && std::memcmp(&texelSize, &other.texelSize, sizeof texelSize) == 0 &&
               alphaResolves == other.alphaResolves && alphaTexture == other.alphaTexture;
    }
};

SpriteTextureProperties GetSpriteTextureProperties(const SpriteRenderData& data)
{
    // Without a texture the defaults stay, and the sheet gets texture ID 0 and a zero texel size.
    SpriteTextureProperties properties;
    if (const Texture2D* texture = data.texture.Dereference())
    {
        properties.mainTexture = texture->GetTextureID();
        properties.texelSize =
            Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), static_cast<float>(texture->GetDataWidth()),
                     static_cast<float>(texture->GetDataHeight()));
    }
    // A set alpha texture that does not resolve leaves "_AlphaTex" unset.
    if (const Texture2D* alpha = data.alphaTexture.IsNull() ? nullptr : data.alphaTexture.Dereference())
    {
        properties.alphaResolves = true;
        properties.alphaTexture = alpha->GetTextureID();
    }
    return properties;
}

void WriteSpriteTextureProperties(ShaderPropertySheet& sheet, const SpriteTextureProperties& properties)
{
    // Three is the most that is written below: the main texture, its size and perhaps the alpha
    // texture.
    sheet.ReserveProperties(3);
    FastPropertyName mainTex, texelSize;
    mainTex.Init("_MainTex");
    texelSize.Init("_MainTex_TexelSize");
    sheet.SetTextureByID(mainTex, properties.mainTexture, 2);
    sheet.SetVector(texelSize, properties.texelSize, 0);
    if (properties.alphaResolves)
    {
        FastPropertyName alphaTex;
        alphaTex.Init("_AlphaTex");
        sheet.SetTextureByID(alphaTex, properties.alphaTexture, 2);
    }
    // Comes last, so that the hash covers the values just written.
    sheet.ComputeHash();
}

// Renderers without a sheet of their own all get the same one from their
// sprite's textures. The last one made is kept, with a reference of its own,
// for the next renderer of the same textures: renderers then share it, and
// a write through any of them copies it first, as for every shared sheet.
// Main thread.
ShaderPropertySheet* g_SharedSpriteSheet = nullptr;
// What the kept sheet was filled from; it means something only while g_SharedSpriteSheet is set.
SpriteTextureProperties g_SharedSpriteSheetProperties;

void ReleaseSharedSpriteSheet()
{
    // Drops the cache's reference only. Renderers using the sheet keep it alive, and the next
    // request makes a new one.
    if (g_SharedSpriteSheet != nullptr)
        g_SharedSpriteSheet->ReleaseWithLabel(kMemShader);
    g_SharedSpriteSheet = nullptr;
}

// One more reference on the shared sheet for these properties.
ShaderPropertySheet* AcquireSharedSpriteSheet(const SpriteTextureProperties& properties)
{
    // Just one set of properties is remembered: requests for A, B and A again make three sheets,
    // while a run of A shares one.
    if (g_SharedSpriteSheet == nullptr || !g_SharedSpriteSheetProperties.SameAs(properties))
    {
        ReleaseSharedSpriteSheet();
        // As a renderer makes its own sheet: label and arrays kMemShader.
        void* memory =
            NewWithLabel(sizeof(ShaderPropertySheet), kMemShader, alignof(ShaderPropertySheet), __FILE__, __LINE__);
        g_SharedSpriteSheet = new (memory) ShaderPropertySheet(kMemShader);
        // Filled before anyone else can hold it, so no copy is needed for these writes.
        WriteSpriteTextureProperties(*g_SharedSpriteSheet, properties);
        g_SharedSpriteSheetProperties = properties;
    }
    // This reference belongs to the caller; the one from creation stays with the cache.
    g_SharedSpriteSheet->AddRef();
    return g_SharedSpriteSheet;
}
} // namespace

// --- The component -------------------------------------------------------------

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    // The link sits in the sprite's list of users and leads from there back to this renderer.
    m_SpriteUser.renderer = this;
    // Sprites neither cast nor receive shadows and take no probe lighting.
    m_RendererData.flags &=
        ~(kShadowCastingMask | kReceiveShadowsFlag | kReflectionProbeUsageMask | kLightProbeUsageMask);
}

SpriteRenderer::~SpriteRenderer()
{
    // Left in the list, the link would point into freed memory. CleanupBeforeDestroy unlinks too,
    // so this often meets a link that is already out.
    m_SpriteUser.Unlink();
}

void SpriteRenderer::InitializeClass()
{
    RegisterRenderNodeHooks(kRendererSprite, &AddSpriteRenderNodes, &AddSpriteRenderNodesThreaded, nullptr, nullptr);
    IAnimation* animation = GetIAnimation();
    // Without the animation module the node hooks are still registered; only animating the sprite
    // is unavailable.
    if (animation == nullptr)
        return;
    g_AnimationBinding = KavelNew<SpriteRendererAnimationBinding>(kMemAnimation);
    if (g_AnimationBinding != nullptr)
        animation->RegisterBinding(kClassID, kSpriteAnimationBindingType, g_AnimationBinding);
}

void SpriteRenderer::CleanupClass()
{
    // Gives up the cache's sheet at shutdown, since nothing else would release that last
    // reference.
    ReleaseSharedSpriteSheet();
    RegisterRenderNodeHooks(kRendererSprite, nullptr, nullptr, nullptr, nullptr);
    if (g_AnimationBinding == nullptr)
        return;
    // The registry must not keep pointing at the freed binding.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(kSpriteAnimationBindingType, g_AnimationBinding);
    KavelDelete(g_AnimationBinding, kMemAnimation);
    g_AnimationBinding = nullptr;
}

void SpriteRenderer::CleanupBeforeDestroy()
{
    m_SpriteUser.Unlink();
    Super::CleanupBeforeDestroy();
}

void SpriteRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Loading writes the fields directly, past the setters. RefreshCachedSprite returns early for
    // the same sprite, so changed flips would otherwise leave the old bounds in place.
    BoundsChanged();
    UpdateSpriteProperties();
    RefreshCachedSprite();
}

void SpriteRenderer::ResetFromContext()
{
    SetMaterialCount(1);
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Without graphics settings the ID is 0 and the single material slot is left empty.
    const InstanceID material = settings != nullptr ? settings->GetSpritesDefaultMaterial().GetInstanceID() : 0;
    SetMaterial(PPtr<Material>(material), 0);
}

void SpriteRenderer::SetSprite(InstanceID sprite)
{
    // Compares IDs, which needs no loading of either sprite.
    if (sprite == m_Sprite.GetInstanceID())
        return;
    m_Sprite = PPtr<Sprite>(sprite);
    BoundsChanged();
    // Updates the sheet and keywords from the new sprite; RefreshCachedSprite then switches the
    // pointer that the node fillers read.
    UpdateSpriteProperties();
    RefreshCachedSprite();
}

void SpriteRenderer::SetFlipX(bool flip)
{
    if (flip == m_FlipX)
        return;
    m_FlipX = flip;
    // Mirroring moves the box when the pivot is off centre: an extent from -1 to 3 becomes -3 to
    // 1. Nodes read the flag when they are filled, so nothing else needs updating.
    BoundsChanged();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (flip == m_FlipY)
        return;
    m_FlipY = flip;
    BoundsChanged();
}

Sprite* SpriteRenderer::GetSprite() const
{
    // Resolves the reference anew and so can differ from m_CachedSprite until RefreshCachedSprite
    // runs.
    return m_Sprite.Dereference();
}

void SpriteRenderer::RefreshCachedSprite()
{
    Sprite* sprite = m_Sprite.Dereference();
    // Also ends here when there was no sprite and still is none.
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    // Makes UpdateWorldBounds set the transform type again along with the box.
    m_RendererData.transformDirty = true;
    BoundsChanged();
    // The link can be in one list at a time, so it leaves the old sprite's users before it joins
    // the new one's.
    m_SpriteUser.Unlink();
    if (sprite != nullptr)
        m_SpriteUser.LinkFront(sprite->GetUsers());
}

void SpriteRenderer::ClearCachedSprite()
{
    // m_Sprite keeps its ID, so a later RefreshCachedSprite can find the sprite again. Until then
    // the fillers pass this renderer over.
    m_SpriteUser.Unlink();
    m_CachedSprite = nullptr;
}

void SpriteRenderer::UpdateSpriteProperties()
{
    Sprite* sprite = m_Sprite.Dereference();
    // With no sprite, the sheet and the materials keep their earlier values.
    if (sprite == nullptr)
        return;
    const SpriteRenderData& data = sprite->GetRenderData();
    const SpriteTextureProperties properties = GetSpriteTextureProperties(data);
    // Without a sheet the result holds the sprite's values alone, which the
    // shared sheet holds already.
    if (m_RendererData.customProperties == nullptr)
        m_RendererData.customProperties = AcquireSharedSpriteSheet(properties);
    else
        WriteSpriteTextureProperties(GetPropertyBlockForWriting(), properties);
    // Tests whether the reference is set, not whether it resolves, so the keyword can be on while
    // the sheet gets no alpha texture.
    const bool hasAlphaTexture = !data.alphaTexture.IsNull();
    // The keyword goes on the shared material: every user of it switches.
    for (int32_t i = 0; i < GetMaterialCount(); ++i)
    {
        Material* material = GetMaterialArray()[static_cast<size_t>(i)].Dereference();
        if (material == nullptr)
            continue;
        if (hasAlphaTexture)
            material->EnableKeyword("ETC1_EXTERNAL_ALPHA");
        else
            material->DisableKeyword("ETC1_EXTERNAL_ALPHA");
    }
}

// A borrowed pointer: the count is untouched, and the result lasts only as long as the sprite
// keeps this block. Null without a cached sprite or when either array is empty.
SharedSpriteRenderData* SpriteRenderer::GetDrawableRenderData() const
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    const SpriteRenderData& data = m_CachedSprite->GetRenderData();
    const SharedSpriteRenderData& shared = data.GetSharedData();
    if (shared.vertices.empty() || shared.indices.empty())
        return nullptr;
    // Constness is dropped because taking a reference changes the count; the arrays are not to be
    // written through this pointer.
    return const_cast<SharedSpriteRenderData*>(&shared);
}

// Same condition, but the caller gets a reference to release. A null result means that none was
// taken.
SharedSpriteRenderData* SpriteRenderer::AcquireSharedRenderData() const
{
    return GetDrawableRenderData() != nullptr ? m_CachedSprite->GetRenderData().AcquireSharedData() : nullptr;
}

void SpriteRenderer::UpdateLocalBounds()
{
    // Without a sprite the box shrinks to a point at the local origin.
    m_RendererData.localAABB = m_CachedSprite != nullptr ? m_CachedSprite->GetBounds(Vector2f(0, 0), m_FlipX, m_FlipY)
                                                         : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SpriteRenderer::UpdateWorldBounds()
{
    // Read before the base call, after which the flag may no longer tell whether the transform was
    // stale.
    const bool transformDirty = m_RendererData.transformDirty;
    Super::UpdateWorldBounds();
    // A mirroring transform must never make the device flip the winding of
    // sprite triangles: the type claims non-uniform scale, never odd negative.
    if (transformDirty)
        m_RendererData.transformType = (m_RendererData.transformType & ~5u) | 2u;
}

bool SpriteRenderer::FillRenderNodeSpriteData(PerThreadPageAllocator& scratch, RenderNode& node,
                                              RenderNodeReferences* references) const
{
    void* memory = AllocateFromScratch(scratch, static_cast<int32_t>(sizeof(SpriteNodeData)));
    // Nothing has been taken at this point, so a caller that sees false has no geometry reference
    // to give back.
    if (memory == nullptr)
        return false;
    // With a reference collector the pointer is borrowed and Take accounts for it; without one the
    // count is raised at once. Either way the node ends up owning a reference that
    // ReleaseSpriteNodeData returns. Null geometry still makes a valid node, which the draws skip.
    SharedSpriteRenderData* geometry = references != nullptr ? GetDrawableRenderData() : AcquireSharedRenderData();
    if (references != nullptr)
        references->Take(geometry);
    // Colour and flips are copied, so changing the renderer afterwards does not affect a node
    // already filled. The struct lives in scratch memory and is not freed by itself.
    auto* data = new (memory)
        SpriteNodeData{geometry, m_FlipX ? uint8_t(1) : uint8_t(0), m_FlipY ? uint8_t(1) : uint8_t(0), m_Color};
    node.customData = data;
    node.drawCallback = &DrawSpriteNode;
    node.alternativeDrawCallback = nullptr;
    node.batchDrawCallback = &DrawSpriteNodeBatch;
    // Pairs with the reference taken above: without this callback the geometry would never be
    // released.
    node.cleanupCallback = &ReleaseSpriteNodeData;
    node.drawFlags = 1;
    return true;
}

int32_t SpriteRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    // Returns the node's index, or -1 when nothing is to be drawn. A second material is refused
    // with a warning, not ignored.
    if (GetMaterialCount() >= 2)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        LogMessage(FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                                "reset the SpriteRenderer's material list.",
                                gameObject != nullptr ? gameObject->GetName() : "")
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeWarningWithLocation, GetInstanceID());
        return -1;
    }
    if (m_CachedSprite == nullptr)
        return -1;
    const int32_t index = FillRenderNodeCommon(queue, item);
    if (index == -1)
        return -1;
    RenderNode& node = queue.GetNode(static_cast<uint32_t>(index));
    if (!FillRenderNodeSpriteData(*item.scratch, node))
    {
        // The common part is filled by now and may hold references, so the node is released and
        // not merely abandoned.
        ReleaseRenderNode(queue, static_cast<uint32_t>(index));
        return -1;
    }
    return index;
}

template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Sprite);
    TRANSFER(m_Color);
    transfer.Align();
    // The two flags are one byte each and share a slot; the alignment after them pads it for
    // whatever is read next.
    TRANSFER(m_FlipX);
    TRANSFER(m_FlipY);
    transfer.Align();
}

KAVEL_IMPLEMENT_SERIALIZE(SpriteRenderer)
KAVEL_INSTANTIATE_TRANSFER(SpriteRenderer)

// --- Node fillers ----------------------------------------------------------------

namespace
{
// A walk over many renderers misses in the cache on each one's object, its
// game object, its property sheet, its material list and its node, and
// atomic counts keep one renderer's misses from overlapping the next one's.
// So the walk asks for them ahead, in stages, each reading only
// what an earlier stage brought in: the renderer data of any renderer type,
// then a sprite renderer's whole object, its sheet and its node slot, then
// what its object points to.
constexpr uint32_t kPrefetchRendererData = 12;
// At position 20 the walk asks for the renderer data of 32, the whole object of 26 and the
// pointees of 23, so each stage has had several renderers' time to arrive.
constexpr uint32_t kPrefetchObject = 6;
constexpr uint32_t kPrefetchPointees = 3;

// The sprite renderer at a position ahead, or null past the end or for
// another renderer type.
const SpriteRenderer* SpriteRendererAhead(const RenderNodeJobContext& context, uint32_t distance)
{
    const uint32_t position = context.position + distance;
    if (position >= context.end)
        return nullptr;
    const BaseRenderer* renderer = context.sceneNodes.nodes[context.indices[position]].renderer;
    // Reading the type touches only data requested six renderers earlier. For another type the
    // cast below would be wrong.
    if (renderer->GetRendererType() != kRendererSprite)
        return nullptr;
    return static_cast<const SpriteRenderer*>(static_cast<const Renderer*>(renderer));
}

// Inlined for the reason given at PrefetchBatchNode.
__attribute__((always_inline)) inline void PrefetchForNodeFill(const RenderNodeJobContext& context, RenderNodeQueue& queue)
{
    const uint32_t far = context.position + kPrefetchRendererData;
    if (far < context.end)
        PrefetchBytes(context.sceneNodes.nodes[context.indices[far]].renderer, sizeof(BaseRenderer), false);
    if (const SpriteRenderer* renderer = SpriteRendererAhead(context, kPrefetchObject))
    {
        PrefetchBytes(renderer, sizeof(SpriteRenderer), false);
        // Filling the node takes a reference on the sheet, so its memory will be needed then.
        if (const ShaderPropertySheet* sheet = renderer->GetRendererData().customProperties)
            PrefetchBytes(sheet, sizeof(ShaderPropertySheet), true);
        // An estimate: renderers that are skipped or deferred do not advance writeIndex, so the
        // real slot may be an earlier one. The bound matters because the guess can run past the
        // node array.
        const uint32_t slot = context.writeIndex + kPrefetchObject;
        if (slot < queue.GetNodeArray().size())
            PrefetchBytes(&queue.GetNode(slot), sizeof(RenderNode), true);
    }
    if (const SpriteRenderer* renderer = SpriteRendererAhead(context, kPrefetchPointees))
    {
        if (const GameObject* gameObject = renderer->GetGameObjectPtr())
            PrefetchBytes(gameObject, sizeof(GameObject));
        // Only the start of the list is requested, which suits a sprite with its single material.
        if (!renderer->GetMaterialArray().empty())
            __builtin_prefetch(renderer->GetMaterialArray().data());
    }
}

// The cached sprite must not be null; the caller tests that first. Stale coordinates or bounds
// would mean writing to a sprite or renderer from a job.
bool NeedsMainThread(const SpriteRenderer& renderer)
{
    const RendererData& data = renderer.GetRendererData();
    return renderer.GetCachedSprite()->GetRenderData().IsUVRefreshPending() || data.transformDirty || data.boundsDirty;
}

// The shared walk of both fillers; threaded leaves bounds and texture
// coordinates to the main thread and never loads materials. The main thread
// drops what it cannot fill: it runs over the deferred list, which must not
// grow while it does, and only missing scratch memory fails there.
void AddSpriteRenderNodesImpl(RenderNodeJobContext& context, bool threaded)
{
    RenderNodeQueue& queue = *GetRenderNodeBuildInfo(context).queue;
    // Renderers of one sprite and material share their references' counts.
    RenderNodeReferences sheets;
    RenderNodeReferences geometry;
    RenderNodeMaterialCache materials(true);
    // The first renderer's type is not tested, as this hook is called for a sprite renderer; the
    // range must therefore not be empty on entry.
    do
    {
        PrefetchForNodeFill(context, queue);
        auto& renderer = *static_cast<SpriteRenderer*>(static_cast<Renderer*>(context.GetRenderer()));
        // Nothing to draw on either thread, so it is passed over and not deferred.
        if (renderer.GetCachedSprite() == nullptr)
        {
            ++context.position;
            continue;
        }
        // Decided before the node slot is touched, so there is nothing to undo.
        if (threaded && NeedsMainThread(renderer))
        {
            DeferRenderNodeToMainThread(context);
            ++context.position;
            continue;
        }
        if (!threaded)
            renderer.RefreshBoundsIfDirty();
        // The slot is claimed only when writeIndex advances; after a failure the next renderer
        // fills the same one.
        RenderNode& node = queue.GetNode(context.writeIndex);
        FillRenderNodeTransformData(renderer, node, 0.0f, &sheets);
        RenderNode::ClearProbeUsage(node);
        // In a job, materials that are not at hand make this fail, and the renderer goes to the
        // main thread.
        const bool filled = threaded ? FillRenderNodeMaterialsThreaded(renderer, context.scratch, node, &materials)
                                     : FillRenderNodeMaterials(renderer, context.scratch, node);
        if (filled && renderer.FillRenderNodeSpriteData(context.scratch, node, &geometry))
        {
            ++context.writeIndex;
        }
        else
        {
            if (filled)
            {
                // The node's references must all be taken before it gives them back.
                sheets.Commit();
                materials.CommitReferences();
                // FillRenderNodeSpriteData failed before it wrote the custom data and callbacks,
                // so these are cleared before the release can follow them. It had not taken
                // geometry either, which is why that collector needs no commit here.
                ClearRenderNodeDrawData(node);
                ReleaseRenderNode(queue, context.writeIndex);
            }
            else if (node.customProperties != nullptr)
            {
                // The slot is reused: the property sheet is all the node took.
                sheets.Commit();
                node.customProperties->ReleaseWithLabel(node.customProperties->GetMemoryLabel());
                // Cleared so that the next user of the slot does not find a sheet already given
                // back.
                node.customProperties = nullptr;
            }
            if (threaded)
                DeferRenderNodeToMainThread(context);
        }
        // Advances once per renderer on each path. The loop stops at the first renderer of another
        // type and leaves position on it for the code that handles that type.
        ++context.position;
    } while (context.position < context.end && context.GetRenderer()->GetRendererType() == kRendererSprite);
}
} // namespace

void AddSpriteRenderNodes(RenderNodeJobContext& context)
{
    AddSpriteRenderNodesImpl(context, false);
}

void AddSpriteRenderNodesThreaded(RenderNodeJobContext& context)
{
    AddSpriteRenderNodesImpl(context, true);
}

// --- Draws -----------------------------------------------------------------------

void ReleaseSpriteNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    // A node whose geometry is missing or already returned is left alone, so a repeated call does
    // nothing.
    auto* data = static_cast<SpriteNodeData*>(queue.GetNode(nodeIndex).customData);
    if (data == nullptr || data->sharedData == nullptr)
        return;
    // A queue that collects releases gets the reference through its collector; otherwise the count
    // drops right here. Both use the label the block was allocated with.
    if (RenderNodeReleases* releases = queue.GetCleanupReleases())
        releases->Release(data->sharedData, kMemSprites);
    else
        data->sharedData->ReleaseWithLabel(kMemSprites);
    data->sharedData = nullptr;
}

void DrawSpriteNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const SpriteNodeData*>(node.customData);
    if (data == nullptr || data->sharedData == nullptr)
        return;
    const SharedSpriteRenderData& geometry = *data->sharedData;
    const ShaderChannelBindings& channels = Channels(passChannels);
    // Chosen once and used for the chunk size, the vertices and the draw, which must all agree on
    // the layout.
    const SpriteDrawFormat format = PickDrawFormat(channels);
    GfxDevice& device = *GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const auto vertexCount = static_cast<uint32_t>(geometry.vertices.size());
    const auto indexCount = static_cast<uint32_t>(geometry.indices.size());
    DynamicVBOChunkHandle chunk;
    // Without buffer space this sprite is left out of the frame; nothing has been set on the
    // device yet.
    if (!vbo.GetChunk(format.stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // The device's world matrix is the node's; the flips act in local space.
    WriteSpriteGeometry(static_cast<uint8_t*>(chunk.vbPtr), static_cast<uint16_t*>(chunk.ibPtr), geometry,
                        FlipMatrix(data->flipX != 0, data->flipY != 0), PackedColor(data->color, IsLinearColorSpace()),
                        format.wantsNormal, format.wantsTangent, 0);
    // Handed back once the writing is done and before drawing; the chunk's pointers are not used
    // after this.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
    vbo.DrawChunk(chunk, channels, format.channels, format.declaration, nullptr, 0);
}

void DrawSpriteNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* passChannels)
{
    if (request.count == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The jobs write vertices already transformed to world space, so the device must add no
    // transform of its own.
    device.SetWorldMatrix(identity);
    dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);
    // One instruction per job, reused by each draw of the request. The walk ends a draw at 128
    // jobs, so closeJob stays inside the array.
    instructions.resize_initialized(kMaxJobsPerDraw);
    const ShaderChannelBindings& channels = Channels(passChannels);
    const SpriteDrawFormat format = PickDrawFormat(channels);
    const bool linear = IsLinearColorSpace();
    // This node's property sheet serves all batched draws, so the nodes of a request must agree on
    // their properties.
    const RenderNode& first = queue.GetNode(request.instances[0].nodeIndex);

    uint32_t position = 0;
    // Each turn makes at most one draw and resumes at the sprite where the last one stopped.
    while (position < request.count)
    {
        const uint32_t nodeIndex = request.instances[position].nodeIndex;
        const SharedSpriteRenderData* geometry = NodeGeometry(queue, nodeIndex);
        if (geometry == nullptr)
        {
            ++position;
            continue;
        }
        // Such a sprite would fail the vertex limit even in an empty draw, and the walk below
        // would stop at it without progress.
        if (geometry->vertices.size() >= kMaxBatchVertices)
        {
            // It can never share a draw: drawn alone under its own matrix.
            const RenderNode& node = queue.GetNode(nodeIndex);
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            DrawSpriteNode(queue, nodeIndex, passChannels, 0);
            // The sprite was drawn under its own matrix; later batches need the identity again.
            device.SetWorldMatrix(identity);
            ++position;
            continue;
        }

        // One handle covers all jobs of this draw. It is taken only after a drawable sprite is
        // found.
        const uint32_t handle = device.GetGeometryJobTable().GetJobIds().Allocate();
        uint32_t drawVertices = 0, drawIndices = 0, jobCount = 0;
        SpriteBatchJobData* job = nullptr;
        const auto closeJob = [&]
        {
            GeometryJobInstruction& instruction = instructions[jobCount++];
            // Clears what an earlier draw left in this entry.
            instruction = GeometryJobInstruction();
            instruction.jobId = handle;
            instruction.output = &job->output;
            instruction.vertexStride = format.stride;
            instruction.vertexCount = job->vertexCount;
            instruction.indexCount = job->indexCount;
            // Marks the job as complete, so the next sprite opens a new one. The pointer in the
            // instruction is what still leads to it.
            job = nullptr;
        };
        for (; position < request.count; ++position)
        {
            PrefetchBatchNode(queue, request, position + kPrefetchBatchNode, false);
            PrefetchBatchNode(queue, request, position + kPrefetchBatchData, true);
            const uint32_t index = request.instances[position].nodeIndex;
            const SpriteNodeData* data = NodeData(queue, index);
            if (data == nullptr || data->sharedData == nullptr)
                continue;
            const auto vertexCount = static_cast<uint32_t>(data->sharedData->vertices.size());
            const auto indexCount = static_cast<uint32_t>(data->sharedData->indices.size());
            // The sprite waits for the next draw: 32000 vertices plus 1000 would reach 33000.
            // Staying below the limit keeps the highest index at 32766. The first sprite of a draw
            // passes, because larger ones were handled above.
            if (drawVertices + vertexCount >= kMaxBatchVertices)
                break;
            if (job == nullptr)
            {
                job = KavelNew<SpriteBatchJobData>(kMemTempJobAlloc);
                if (job == nullptr)
                {
                    // Out of memory (reported already): the rest is not drawn.
                    position = request.count;
                    // Jobs already closed for this draw are still scheduled below.
                    break;
                }
                // The vertices counted so far belong to earlier jobs, which makes their sum this
                // job's first vertex.
                job->baseVertex = drawVertices;
                job->linear = linear;
            }
            SpriteBatchEntry& entry = job->entries[job->count++];
            // Borrowed without a new reference: the node must keep its own until the job has
            // finished.
            entry.data = data->sharedData;
            entry.color = data->color;
            entry.channelMask = format.channels;
            // Copied, so that the job does not read the queue.
            entry.matrix = queue.GetNode(index).worldMatrix;
            // Most matrices need no flip and skip the multiplication. A flipped one is mirrored in
            // local space, before the world transform.
            if (data->flipX != 0 || data->flipY != 0)
                entry.matrix *= FlipMatrix(data->flipX != 0, data->flipY != 0);
            job->vertexCount += vertexCount;
            job->indexCount += indexCount;
            drawVertices += vertexCount;
            drawIndices += indexCount;
            if (job->count == kMaxSpritesPerJob)
            {
                closeJob();
                if (jobCount == kMaxJobsPerDraw)
                {
                    // The break skips the loop's own increment; without this step the sprite just
                    // added would be drawn again in the next draw.
                    ++position;
                    break;
                }
            }
        }
        // Closes the last job, which is usually not full.
        if (job != nullptr)
            closeJob();
        // Reached when the draw's first job could not be allocated, since the first sprite
        // otherwise fits. No job will use the handle, so it is given back here.
        if (jobCount == 0)
        {
            device.GetGeometryJobTable().GetJobIds().Free(handle);
            break;
        }
        DynamicVBOChunkHandle chunk;
        // From here on the jobs own their data and free it, which is why nothing is deleted in
        // this function.
        device.ScheduleDynamicVBOGeometryJobs(&SpriteBatchGeometryJob, instructions.data(),
                                              static_cast<int32_t>(jobCount), kPrimitiveTriangles, &chunk);
        device.EndGeometryJob(handle);
        if (first.customProperties != nullptr)
            device.SetShaderPropertiesShared(*first.customProperties);
        // Covers the vertices and indices of all jobs as one range. It starts at zero because the
        // base vertex is already added into the indices.
        const DynamicVBODrawRange range{format.stride, 0, drawVertices, 0, drawIndices};
        device.GetDynamicVBO().DrawChunk(chunk, channels, format.channels, format.declaration, &range, 1);
    }
}
