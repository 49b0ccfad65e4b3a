// 64 point lights over 1,000 squares, rendered by a perspective camera from
// culling on into a 256 x 256 target on the GL device (Mesa): the deferred
// shading path (G-buffer, one stencil-marked light volume per light, the
// final pass) beside the forward path with the pixel light count at 64 (one
// additive pass per light and object), in the same run on the same scene,
// device and context. A frame clears, draws and waits for the rasteriser;
// "drawCalls" is the device's count per frame.
//
// On a device that draws nothing, without lights, 10,000 objects: the time
// inside the deferred loop (sort, split, G-buffer records and the rest of
// its frame) beside the time inside the forward opaque loop.

#include "Benchmarks/GLESCameraBenchmarkSupport.h"
#include "Benchmarks/MeshRendererBenchmarkSupport.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Tests/DeferredVolumeMeshes.h"
#include "Runtime/Camera/Tests/LightCullingTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kBenchObjectColumns = 40;
constexpr int32_t kBenchObjectRows = 25;
constexpr int32_t kBenchObjects = kBenchObjectColumns * kBenchObjectRows;
constexpr int32_t kBenchLightSide = 8; // 64 lights
constexpr int32_t kBenchTargetSide = 256;
// The loops' CPU rows: 10,000 objects, the 1,000 and 9,000 more behind them.
constexpr int32_t kBenchExtraColumns = 100;
constexpr int32_t kBenchExtraRows = 90;
// 40 x 25 = 1,000 squares for the GL rows, plus 100 x 90 = 9,000 more, make the 10,000 of the CPU
// rows.
constexpr int32_t kBenchCPUObjects = kBenchObjects + kBenchExtraColumns * kBenchExtraRows;

// Instance ids for the built-in resource table, as a persistent manager
// hands them out; nothing is read from a file.
class BenchResourceIDs : public IPersistentManager
{
public:
    // The object installs itself as the global persistent manager for its own lifetime, so it must
    // outlive the lookups of built-in resources.
    BenchResourceIDs() { SetPersistentManagerInterface(this); }
    ~BenchResourceIDs() override { SetPersistentManagerInterface(nullptr); }
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* FindLoadedOnLoadingThread(InstanceID) override { return nullptr; }
    Object* FindOrCreateOnLoadingThread(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID, int32_t) override {}
    InstanceID SerializedReferenceToInstanceID(const SerializedReference&) override { return 0; }
    SerializedReference InstanceIDToSerializedReference(InstanceID) override { return SerializedReference{}; }
    // The same path and local id give the same instance id on each call. A new pair takes the next
    // even number: the first is 16,777,216 + 2 = 16,777,218. The lookup comes first, so that
    // repeated questions do not use up ids.
    InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t localID) override
    {
        const auto key = std::make_pair(std::string(path), localID);
        auto found = m_IDs.find(key);
        if (found != m_IDs.end())
            return found->second;
        m_Next += 2;
        return m_IDs[key] = m_Next;
    }
    void LoadObjects(const InstanceID*, int32_t) override {}
    int32_t LoadFileCompletely(const char*) override { return 1; }

private:
    std::map<std::pair<std::string, int64_t>, InstanceID> m_IDs;
    InstanceID m_Next = 1 << 24;
};

// The forward path's lights: every object gets all 64 as additional
// pixel lights, so each draws one additive pass per light.
class BenchForwardLights : public ForwardLightingSource
{
public:
    void BuildForwardLightBlock(ForwardLightData& data, const SharedRendererScene& scene, uint32_t,
                                const ForwardLightSettings&, uint32_t& offset) const override
    {
        const int32_t count = static_cast<int32_t>(scene.lights.lights.size());
        // The block is appended with room for count light pointers, and offset comes back as its
        // place in the data.
        ForwardLightBlock& block = AppendForwardLightBlock(data, count, offset);
        block.additionalLightCount = count;
        // The block stores pointers into the scene's light list, not copies, so that list must not
        // change or move while the block is in use. The cast is needed because GetLights gives
        // read-only access to the slots.
        for (int32_t i = 0; i < count; ++i)
            const_cast<const ActiveLight**>(block.GetLights())[i] = &scene.lights.lights[static_cast<size_t>(i)];
    }
    void SetupForwardAddLight(float, const ActiveLight& light, ShaderPassContext& passContext, BuiltinShaderValues&,
                              const TextureBindingInfo&, const TextureBindingInfo&) const override
    {
        const Vector3f p = light.worldPosition;
        // The fourth component is 1 / range², so that the shader gets t = distance² x w, which
        // reaches 1 at the light's range. For range 1.5 it is 0.444. A point 0.75 away has t =
        // 0.25 and an attenuation of 1 / (1 + 6.25) = 0.138.
        passContext.m_Properties.SetVector(lightPosition, Vector4f(p.x, p.y, p.z, 1.0f / (light.range * light.range)),
                                           0);
    }
    // The name has to match the uniform declared in the additive pass's code, or the light's
    // position would not arrive there.
    FastPropertyName lightPosition = DeferredPropertyName("_BenchLightPos");
};

// A shader read from a folder of the data tools' source form.
Shader* LoadBenchShader(const std::string& folder)
{
    tools::ShaderAsset asset;
    std::string error;
    // A source that cannot be read gives null and the error text is dropped; the world's
    // constructor tests for null and stays not ready.
    if (!tools::ReadShaderSource(folder, tools::ShaderCodeForm::kBlob, asset, error))
        return nullptr;
    return ProduceShaderFromAsset(asset);
}

// The squares' shader: a deferred pass writing the four targets, and forward
// base and additive passes, so that one material serves both paths.
Shader* LoadLitSquareShader()
{
    // The common start of all three programs: a whole vertex stage, then a fragment stage left
    // open after its input. Each string built from it must add its outputs and main and close the
    // last #ifdef. Sharing the vertex code also gives the passes equal depths, which the additive
    // pass's LEqual test needs.
    const std::string vertex = "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                               "uniform highp mat4 kavel_ObjectToWorld;\n"
                               "in highp vec4 in_POSITION0;\nout highp vec3 vs_WORLD;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                               "vs_WORLD = (kavel_ObjectToWorld * in_POSITION0).xyz; }\n#endif\n"
                               "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nin highp vec3 vs_WORLD;\n";
    // Writes constant surface values to the four targets. SV_Target2 holds the normal (0, 0, -1)
    // packed as n x 0.5 + 0.5, which is (0.5, 0.5, 0). The additive pass has the same normal built
    // in as the factor -1.0 in its lambert term, and the same colour (0.8, 0.6, 0.4).
    const std::string gbuffer = vertex +
                                "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                "layout(location = 1) out mediump vec4 SV_Target1;\n"
                                "layout(location = 2) out mediump vec4 SV_Target2;\n"
                                "layout(location = 3) out mediump vec4 SV_Target3;\n"
                                "void main() { SV_Target0 = vec4(0.8, 0.6, 0.4, 1.0); SV_Target1 = vec4(0.0);\n"
                                "SV_Target2 = vec4(0.5, 0.5, 0.0, 1.0); SV_Target3 = vec4(1.0); }\n#endif\n";
    // The base pass puts down black and depth, without light of its own. The additive passes then
    // add to that colour, and they do not write depth themselves.
    const std::string base = vertex + "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                      "void main() { SV_Target0 = vec4(0.0, 0.0, 0.0, 1.0); }\n#endif\n";
    // The same falloff shape as the deferred light, without the table.
    const std::string add = vertex + "uniform highp vec4 _BenchLightPos;\n"
                                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                     "void main() { vec3 offset = _BenchLightPos.xyz - vs_WORLD;\n"
                                     "float t = dot(offset, offset) * _BenchLightPos.w;\n"
                                     "float attenuation = t < 1.0 ? 1.0 / (1.0 + 25.0 * t) : 0.0;\n"
                                     "float lambert = max(normalize(offset).z * -1.0, 0.0);\n"
                                     "SV_Target0 = vec4(vec3(0.8, 0.6, 0.4) * attenuation * lambert, 0.0); }\n#endif\n";
    // Names the same file for the vertex and the fragment program; the VERTEX and FRAGMENT blocks
    // inside the file part the stages.
    const auto programs = [](const char* file)
    {
        const std::string code = std::string("{{GLSL:") + file + "}}";
        return "Program \"vp\" { SubProgram \"gles3 \" { " + code + " } } Program \"fp\" { SubProgram \"gles3 \" { " +
               code + " } }";
    };
    // The LightMode tags let each path pick its own passes from one material. Blend One One sums
    // the lights, so the order of the additive passes does not change the picture apart from
    // rounding.
    const std::string text =
        "Shader \"Bench/LitSquare\" { SubShader { "
        "Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off " +
        programs("base.glsl") +
        " } Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Cull Off ZWrite Off ZTest LEqual Blend One One " +
        programs("add.glsl") + " } Pass { Tags { \"LightMode\" = \"Deferred\" } Cull Off " + programs("gbuffer.glsl") +
        " } } }";
    const std::string folder = std::filesystem::temp_directory_path().string() + "/DeferredBench";
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so all four files are
    // complete on disk before the shader is read.
    std::ofstream(folder + "/Bench.shader", std::ios::binary) << text;
    std::ofstream(folder + "/gbuffer.glsl", std::ios::binary) << gbuffer;
    std::ofstream(folder + "/base.glsl", std::ios::binary) << base;
    std::ofstream(folder + "/add.glsl", std::ios::binary) << add;
    Shader* shader = LoadBenchShader(folder);
    // The folder can go now because the shader has already been produced from the asset read into
    // memory. It is removed on failure too, since the result is only passed on afterwards.
    std::filesystem::remove_all(folder);
    return shader;
}

// The scene both paths draw, made once on the GL device.
class DeferredBenchWorld
{
    struct ObjectModel
    {
        // Registers the classes the scene produces by id, together with their set-up and clean-up
        // functions. Producing an object of a class needs it registered first.
        ObjectModel()
        {
            StartObjectModel(
                {{Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
                 {ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr},
                 {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
                 {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                 {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                  &RenderTexture::CleanupClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
                 {Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr},
                 {Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr},
                 {Texture2DArray::kClassID, &Texture2DArray::RegisterClass, nullptr, nullptr},
                 {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
                 {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
                 {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                 {GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr},
                 {Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::CleanupClass},
                 {MeshFilter::kClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr},
                 {MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                  &MeshRenderer::CleanupClass},
                 {Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr}},
                &Renderer::PostInitializeClass);
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    // Declared first, so it is built before the other members and destroyed after them: the
    // classes exist before the first object is produced and until the destructor has destroyed the
    // last one.
    ObjectModel m_ObjectModel;

public:
    GLESCameraBench bench;

    DeferredBenchWorld()
    {
        // Without a GL context nothing is set up and ready stays false. The destructor makes the
        // same test, so it does not undo steps that never ran.
        if (bench.gles == nullptr)
            return;
        // Deferred passes are kept only where the device has deferred shading.
        GetGraphicsCaps().hasDeferredShading = true;
        // Copies the current table and changes one entry, so that the other loop functions stay as
        // they are.
        RenderLoopFunctions functions = GetRenderLoopFunctions();
        functions.doDeferredShadingLoop = &DoDeferredShadingLoop;
        SetRenderLoopFunctions(&functions);
        CreateTemporaryRenderTexturePool();
        BuiltinTextures::Initialize();
        SetForwardLightingSource(&forwardLights);

        // The built-in shaders and volume meshes the deferred loop looks up.
        lights = LoadBenchShader(tools::BuiltinShaderSourceFolder() + "/Internal-DeferredLights");
        stencilWrite = LoadBenchShader(tools::BuiltinShaderSourceFolder() + "/Internal-StencilWrite");
        // A return from here on leaves a partly built world. The destructor still runs its
        // clean-up then, which is why it tests the object pointers for null.
        if (lights == nullptr || stencilWrite == nullptr)
            return;
        mapper = static_cast<ScriptMapper*>(GLESCameraBench::ProduceReset(ScriptMapper::kClassID));
        // The stencil shader is looked up by name, so it has to be entered in the mapper under the
        // name the deferred loop asks for. The map is written directly, and the index must
        // therefore be rebuilt.
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(stencilWrite)] = "Hidden/Internal-StencilWrite";
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        settings = static_cast<GraphicsSettings*>(GLESCameraBench::ProduceReset(GraphicsSettings::kClassID));
        // The deferred light shader is found through the graphics settings and not by name, so its
        // instance id is stored there.
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading)
            .m_Shader.SetInstanceID(lights->GetInstanceID());
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
        // Needs the persistent manager for its ids; resourceIDs is a member, so it was installed
        // before this body began. The volume meshes are made after the resource table exists.
        InitializeBuiltinResources();
        if (!MakeBuiltinVolumeMeshes())
            return;

        litShader = LoadLitSquareShader();
        if (litShader == nullptr || !litShader->IsSupported())
            return;
        // One material and one mesh serve all squares, so the objects differ only in their
        // transforms.
        material = Material::CreateMaterial(litShader, 0);
        square = MakeSquare();
        // A 40 x 25 grid of squares at z = 0 filling the view from z = -10.
        for (int32_t i = 0; i < kBenchObjects; ++i)
        {
            GameObject* object = MakeActiveGameObject();
            // Both components are attached before they are queried by class below.
            for (int32_t classID : {MeshFilter::kClassID, MeshRenderer::kClassID})
                object->AddComponentInternal(static_cast<Component*>(GLESCameraBench::ProduceReset(classID)));
            Transform& transform = *object->QueryTransform();
            // Cells are 0.25 wide and the 0.5 puts a square in the middle of its cell. Object 0
            // lies at (-4.875, -3.0) and object 999, in column 39 and row 24, at (4.875, 3.0), so
            // the grid is centred on the camera's axis.
            transform.SetPosition(Vector3f(-5.0f + 0.25f * (static_cast<float>(i % kBenchObjectColumns) + 0.5f),
                                           -3.125f + 0.25f * (static_cast<float>(i / kBenchObjectColumns) + 0.5f), 0));
            // A square of 0.2 in a cell of 0.25 leaves a gap of 0.05, so neighbours do not
            // overlap.
            transform.SetLocalScale(Vector3f(0.2f, 0.2f, 0.2f));
            static_cast<MeshFilter*>(object->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(square);
            auto& renderer = *static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID));
            // The slot must exist before a material can be put in it.
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(material, 0);
            objects.push_back(object);
        }
        // The CPU rows' further objects, behind the first and off until then.
        for (int32_t i = 0; i < kBenchExtraColumns * kBenchExtraRows; ++i)
        {
            GameObject* object = MakeActiveGameObject();
            for (int32_t classID : {MeshFilter::kClassID, MeshRenderer::kClassID})
                object->AddComponentInternal(static_cast<Component*>(GLESCameraBench::ProduceReset(classID)));
            Transform& transform = *object->QueryTransform();
            // A finer grid over about the same area, half a unit farther from the camera. Columns
            // run from x = -4.95 to 4.95 and rows from y = -2.97 to 2.97.
            transform.SetPosition(Vector3f(-5.0f + 0.1f * (static_cast<float>(i % kBenchExtraColumns) + 0.5f),
                                           -3.0f + 0.0667f * (static_cast<float>(i / kBenchExtraColumns) + 0.5f),
                                           0.5f));
            transform.SetLocalScale(Vector3f(0.08f, 0.06f, 1.0f));
            static_cast<MeshFilter*>(object->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(square);
            auto& renderer = *static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID));
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(material, 0);
            // Disabled so that the GL rows draw only the first 1,000 squares; RunNullLoopRenders
            // enables them for its renders and disables them again.
            renderer.SetEnabled(false);
            extras.push_back(&renderer);
            // The object joins the common list as well, so the destructor frees it with the
            // others, while extras only borrows its renderer.
            objects.push_back(object);
        }
        // 8 x 8 point lights just in front of the squares, each reaching a few.
        for (int32_t i = 0; i < kBenchLightSide * kBenchLightSide; ++i)
            registry.Add(kLightPoint,
                         Vector3f(-4.375f + 1.25f * static_cast<float>(i % kBenchLightSide),
                                  -2.625f + 0.75f * static_cast<float>(i / kBenchLightSide), -0.5f),
                         1.5f);

        GameObject* eye = MakeActiveGameObject();
        camera = static_cast<Camera*>(GLESCameraBench::ProduceReset(Camera::kClassID));
        eye->AddComponentInternal(camera);
        // From z = -10 the squares are at depth 10 and the further ones at 10.5, both between the
        // near plane at 1 and the far plane at 30.
        eye->QueryTransform()->SetPosition(Vector3f(0, 0, -10));
        camera->SetNear(1.0f);
        camera->SetFar(30.0f);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(kBenchTargetSide);
        target->SetHeight(kBenchTargetSide);
        // The format includes a stencil buffer because the deferred path marks its light volumes
        // there.
        target->SetDepthFormat(kRTDepth24Stencil);
        if (target->Create())
            camera->SetTargetTexture(target);
        // Set last, so the early returns above leave it false and the rows report an error instead
        // of rendering.
        ready = true;
    }
    ~DeferredBenchWorld()
    {
        if (bench.gles == nullptr)
            return;
        // The source is a member of this object, so the global pointer to it is cleared before the
        // member goes away.
        SetForwardLightingSource(nullptr);
        bench.StopRendering();
        // Game objects go before the mesh and material their components refer to. The list holds
        // the 9,000 further objects too.
        DestroyGameObjects(objects);
        if (camera != nullptr)
            DestroyGameObject(camera->GetGameObjectPtr());
        // Both managers are taken out of the context before the objects themselves are destroyed
        // below.
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        DestroyTemporaryRenderTexturePool();
        DestroyBuiltinResources();
        BuiltinTextures::DestroyAll();
        // Users come before what they use: the material goes before its shader, and the camera
        // that drew into the target is already gone. Entries are null where the set-up stopped
        // early.
        for (Object* object : std::initializer_list<Object*>{target, material, square, litShader, settings, mapper,
                                                             lights, stencilWrite})
            if (object != nullptr)
                DestroySingleObject(object);
    }

    // One device frame through the camera on the path.
    void RenderFrame(int32_t path)
    {
        GfxDevice& device = *bench.gles;
        camera->SetRenderingPathSetting(path);
        // Cleared at the start and not at the end, so the counts of the last frame can still be
        // read after the timed loop.
        device.GetFrameStats().ClearFrame();
        device.BeginFrame();
        camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        device.EndFrame();
        // Advanced only after EndFrame, when no draw of this frame still has to be issued from the
        // dynamic buffers.
        device.AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        // Run once per frame, so that temporary textures which are no longer used do not pile up
        // over a long run.
        GetTemporaryRenderTexturePool()->GarbageCollect(16);
        // GL calls may return before their work is done. Without this wait an iteration could end
        // before its pixels were drawn, and the cost would fall on a later one.
        bench.FinishGL();
    }

    bool ready = false;
    BenchResourceIDs resourceIDs;
    // Holds the 64 point lights, 8 x 8, from (-4.375, -2.625) to (4.375, 2.625), spaced 1.25 by
    // 0.75 and half a unit in front of the squares. Its manager is the one RunNullLoopRenders puts
    // back after its rows without lights.
    TestLightRegistry registry;
    BenchForwardLights forwardLights;
    Shader* lights = nullptr;
    Shader* stencilWrite = nullptr;
    Shader* litShader = nullptr;
    ScriptMapper* mapper = nullptr;
    GraphicsSettings* settings = nullptr;
    Material* material = nullptr;
    Mesh* square = nullptr;
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    // The destructor destroys the objects listed here; the camera's own object is not among them
    // and is destroyed through the camera.
    std::vector<GameObject*> objects;
    std::vector<MeshRenderer*> extras;

private:
    // A unit square facing the camera.
    static Mesh* MakeSquare()
    {
        const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        // Two triangles share the diagonal from corner 0 to corner 2. The passes use Cull Off, so
        // the winding does not decide whether they are drawn.
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        mesh->SetVertices(corners, 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        // Called once vertices and indices are both set, so the mesh is built from complete data.
        mesh->CreateMesh();
        return mesh;
    }
};

// The one world shared by all rows, built at the first Get. The main function builds it before the
// job system and resets it at the end, so its life does not depend on the order in which statics
// are destroyed.
LazyFixture<DeferredBenchWorld>& GetDeferredBenchWorld()
{
    static LazyFixture<DeferredBenchWorld> world;
    return world;
}

void RunPathFrames(benchmark::State& state, int32_t path)
{
    DeferredBenchWorld& world = GetDeferredBenchWorld().Get();
    if (!world.ready)
    {
        state.SkipWithError("no GLES 3 context or no shaders");
        return;
    }
    // One frame first: programs are compiled and pool textures made on first use.
    world.RenderFrame(path);
    for (auto _ : state)
        world.RenderFrame(path);
    // RenderFrame clears the counts at its start, so these belong to the last frame alone. A frame
    // without draws would give a fast but empty time, so it is an error.
    if (world.bench.gles->GetFrameStats().draw.drawCalls <= 0)
        state.SkipWithError("the frames drew nothing");
    state.counters["drawCalls"] = world.bench.gles->GetFrameStats().draw.drawCalls;
    // Items are objects, not lights or draws, so the two paths' rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kBenchObjects);
}

void BM_DeferredShading64LightsGLES(benchmark::State& state)
{
    RunPathFrames(state, kRenderingPathDeferredShading);
}
BENCHMARK(BM_DeferredShading64LightsGLES)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the forward path, one additive pass per light and object.
void BM_Forward64PixelLightsGLES(benchmark::State& state)
{
    RunPathFrames(state, kRenderingPathForward);
}
BENCHMARK(BM_Forward64PixelLightsGLES)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_DeferredShading64LightsGLES >= 1x BM_Forward64PixelLightsGLES

// Time spent inside the loop of the camera's path, summed over a render.
double g_LoopSeconds = 0.0;

void TimedDeferredLoop(RenderLoopContext& context, dynamic_array<RenderObject>& opaque, CullResults& cullResults,
                       DeferredLoopOutput& output)
{
    const auto start = std::chrono::steady_clock::now();
    // The call is passed on unchanged, so the timed path does the same work as the untimed one and
    // only two clock reads are added.
    DoDeferredShadingLoop(context, opaque, cullResults, output);
    g_LoopSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The forward opaque call only (the deferred path's leftovers and the
// transparent calls are not the forward loop's opaque work).
void TimedForwardLoop(RenderLoopContext& context, dynamic_array<RenderObject>& objects, CullResults& cullResults,
                      bool opaque, bool leftovers, bool clearCamera)
{
    const auto start = std::chrono::steady_clock::now();
    RunForwardShaderRenderLoop(context, objects, cullResults, opaque, leftovers, clearCamera);
    // All calls run the real loop, but only the wanted one adds to the sum. A call with opaque
    // false, or with leftovers true, is timed and its result dropped.
    if (opaque && !leftovers)
        g_LoopSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whole camera renders of 10,000 objects on the null device, timed inside
// the path's loop. The pool is emptied around the rows, so no texture of one
// device is released on the other.
void RunNullLoopRenders(benchmark::State& state, int32_t path)
{
    DeferredBenchWorld& world = GetDeferredBenchWorld().Get();
    if (!world.ready)
    {
        state.SkipWithError("no GLES 3 context or no shaders");
        return;
    }
    // A local object that becomes the global device, so the GL device has to be put back before
    // this function returns.
    NullBenchDevice null;
    null.declarations = world.bench.gles.get();
    // The order matters: the old pool is destroyed while the GL device is still current, then the
    // device is switched, and only then is a new pool made. The end of the function does the same
    // in the other direction.
    DestroyTemporaryRenderTexturePool();
    SetGfxDevice(&null);
    CreateTemporaryRenderTexturePool();
    // Without a light manager there are no lights in these renders, which leaves the cost of the
    // objects themselves.
    SetLightManager(nullptr);
    for (MeshRenderer* renderer : world.extras)
        renderer->SetEnabled(true);
    // Kept whole so that the table can be put back exactly; the timed copy differs from it in the
    // two wrapped loops only.
    const RenderLoopFunctions saved = GetRenderLoopFunctions();
    RenderLoopFunctions timed = saved;
    timed.doDeferredShadingLoop = &TimedDeferredLoop;
    timed.runForwardShaderRenderLoop = &TimedForwardLoop;
    SetRenderLoopFunctions(&timed);
    world.camera->SetRenderingPathSetting(path);
    for (auto _ : state)
    {
        // The wrappers add to this sum, since a render may enter a loop more than once, so it has
        // to start from zero for each render.
        g_LoopSeconds = 0.0;
        world.camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        // Empties what the null device recorded, so the log does not grow with the number of
        // iterations. It runs outside the wrapped loops and is not in the reported time.
        null.ClearLog();
        // Reports the time inside the loop instead of the whole render, so culling and camera
        // set-up do not count.
        state.SetIterationTime(g_LoopSeconds);
    }
    // From here the global state is put back, so that a row run afterwards finds the real loops,
    // 1,000 squares, the lights and the GL device.
    SetRenderLoopFunctions(&saved);
    for (MeshRenderer* renderer : world.extras)
        renderer->SetEnabled(false);
    SetLightManager(&world.registry.manager);
    DestroyTemporaryRenderTexturePool();
    SetGfxDevice(world.bench.gles.get());
    CreateTemporaryRenderTexturePool();
    // The rate divides the objects drawn by the time, and the inversion turns that into seconds
    // per object. For example, 10 renders of 10,000 objects in 0.05 s give 2,000,000 per second,
    // shown as 0.5 microseconds.
    state.counters["perObject"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBenchCPUObjects,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NullDeferredLoop10kObjects(benchmark::State& state)
{
    RunNullLoopRenders(state, kRenderingPathDeferredShading);
}
// Manual time makes the library use the seconds given to SetIterationTime, both for the result and
// for choosing the number of iterations.
BENCHMARK(BM_NullDeferredLoop10kObjects)->UseManualTime();

// Reference: the forward opaque loop over the same objects.
void BM_NullForwardOpaqueLoop10kObjects(benchmark::State& state)
{
    RunNullLoopRenders(state, kRenderingPathForward);
}
BENCHMARK(BM_NullForwardOpaqueLoop10kObjects)->UseManualTime();
// bench-target: BM_NullDeferredLoop10kObjects >= 0.8x BM_NullForwardOpaqueLoop10kObjects
} // namespace

int main(int argc, char** argv)
{
    // Builds the world before the job system starts, so its set-up cost falls in no row.
    GetDeferredBenchWorld().Get();
    CreateJobSystem();
    const bool ran = RunBenchmarks(argc, argv);
    // The workers are stopped before the world is destroyed, so no job can still be reading its
    // objects.
    DestroyJobSystem();
    GetDeferredBenchWorld().Reset();
    // The result is returned only after the teardown, so a failed run also releases the world and
    // ends with exit code 1.
    return ran ? 0 : 1;
}
