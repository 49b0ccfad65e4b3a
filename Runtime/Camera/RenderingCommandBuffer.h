#pragma once

// Recorded lists of rendering commands, attached to camera and light events
// and replayed there: prepared (objects resolved, temporaries made, draws
// turned into render nodes), then executed on the device.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>
#include <string>

class RenderNodeQueue;
class RenderTexture;
class ShaderPassContext;
class SharedMaterialData;

// Command ids of the stream.
enum RenderCommandId : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetRenderTargetMulti = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClearTarget = 7,
    kRenderCommandGetTemporaryTexture = 8,
    kRenderCommandReleaseTemporaryTexture = 9,
    kRenderCommandSetFloatProperty = 10,
    kRenderCommandSetVectorProperty = 11,
    kRenderCommandSetMatrixProperty = 12,
    kRenderCommandSetTextureProperty = 13,
    kRenderCommandSetFloatArrayProperty = 14,
    kRenderCommandSetVectorArrayProperty = 15,
    kRenderCommandSetMatrixArrayProperty = 16,
    kRenderCommandSetShadowMapSampling = 17,
    kRenderCommandPluginEvent = 18,
    kRenderCommandCount = 19,
};

// How a command names a texture: an explicit object, or by type (0 a
// temporary of the name, 1 the active target, 2-15 a built-in texture).
struct RenderTargetRef
{
    int32_t instanceID;
    int32_t type;
    int32_t nameID;
};

constexpr int32_t kCommandBufferBuiltinTextureCount = 16;
constexpr int32_t kCameraEventCount = 23;
constexpr int32_t kLightEventCount = 4;

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    struct TemporaryTexture
    {
        int32_t nameID;
        RenderTexture* texture;
    };

    explicit RenderingCommandBuffer(const std::string& name = std::string());
    ~RenderingCommandBuffer() override;

    // The recorded commands; fixed once recorded, apart from the slots that
    // preparation fills.
    dynamic_array<uint8_t>& GetStream() { return m_Stream; }
    const dynamic_array<uint8_t>& GetStream() const { return m_Stream; }
    // DrawRenderer and DrawMesh commands: the nodes preparation reserves.
    int32_t GetNodeCount() const { return m_NodeCount; }
    void SetNodeCount(int32_t count) { m_NodeCount = count; }
    bool HasPropertyCommands() const { return m_HasPropertyCommands; }
    void SetHasPropertyCommands(bool has) { m_HasPropertyCommands = has; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const dynamic_array<TemporaryTexture>& GetTemporaryTextures() const { return m_Temporaries; }
    size_t GetRetainedMaterialDataCount() const { return m_RetainedMaterials.size(); }

    // Turns a reference into a texture. `texture` holds the command's own
    // texture on entry. False (warned once per text) when a built-in or
    // temporary texture is missing; `use` names the use in the warning.
    bool ResolveRenderTarget(int32_t type, const int32_t* nameID, const char* use, RenderTexture*& texture);

    void Prepare(ShaderPassContext& passContext, RenderNodeQueue& queue);
    // Replays the prepared commands; targets, matrices and the stencil flag
    // are as before afterwards.
    void Execute(ShaderPassContext& passContext, RenderNodeQueue& queue);
    // Only the property commands, into the context's sheet; nothing for a
    // buffer without the property flag.
    void ExecuteProperties(ShaderPassContext& passContext);

    // Temporaries back to the pool, retained material data released.
    void ReleaseAfterRender();

private:
    void PrepareDrawRenderer(uint8_t* args, uint32_t& nextNode, RenderNodeQueue& queue);
    void PrepareDrawMesh(uint8_t* args, uint32_t& nextNode, RenderNodeQueue& queue);
    // Commands 10-16 into the context's sheet; false for other commands.
    bool ApplyPropertyCommand(int32_t id, const uint8_t* args, ShaderPassContext& passContext);
    // A temporary's texture as a global texture of its name.
    void BindTemporaryTexture(const uint8_t* args, ShaderPassContext& passContext);
    // Fills the shader and material-data slots at `slots` for a material id.
    bool RetainMaterial(int32_t materialID, uint8_t* slots);

    dynamic_array<uint8_t> m_Stream;
    int32_t m_NodeCount = 0;
    bool m_HasPropertyCommands = false;
    dynamic_array<TemporaryTexture> m_Temporaries;
    dynamic_array<SharedMaterialData*> m_RetainedMaterials;
    RenderTexture* m_BuiltinTextures[kCommandBufferBuiltinTextureCount] = {};
    std::string m_Name;
};

// The command buffers of a camera's or a light's events, one list per
// event, each in attachment order; the lists hold a reference on each buffer.
class CommandBufferEventLists
{
public:
    static CommandBufferEventLists* Create(int32_t eventCount);
    // Frees the lists without releasing the buffers.
    static void Destroy(CommandBufferEventLists* lists);

    int32_t GetEventCount() const { return m_EventCount; }
    const dynamic_array<RenderingCommandBuffer*>& GetList(int32_t event) const { return m_Lists[event]; }
    // Events outside the range are ignored.
    void Add(int32_t event, RenderingCommandBuffer* buffer);
    void Remove(int32_t event, RenderingCommandBuffer* buffer);
    // Releases every buffer and empties every list.
    void Clear();
    // Every buffer gives back its temporaries and material data.
    void ReleaseAfterRender();

    void PrepareEvent(int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue);
    void ExecuteEvent(int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue);
    void ExecuteEventProperties(int32_t event, ShaderPassContext& passContext);

private:
    explicit CommandBufferEventLists(int32_t eventCount);
    ~CommandBufferEventLists();

    int32_t m_EventCount;
    dynamic_array<RenderingCommandBuffer*>* m_Lists;
};

// Fills the camera set-up and render-module slots through which cameras run
// their event buffers and give back what they made. Slots already filled
// are kept.
void InstallCommandBufferSlots();
