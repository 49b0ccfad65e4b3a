// The immediate-mode GUI's repaint on the GL device (Mesa), beside a loop in
// the same run on the same device:
// - one repaint dispatch (GUIManager::Repaint) whose single OnGUI behaviour
//   draws 100 labelled boxes through GUIStyle::Draw, each a nine-sliced
//   background and a cached label in DejaVu Sans;
// - the reference: the same repaint clip state, then the same 100 nine-sliced
//   quads through DrawGUITexture and the same 100 cached text meshes drawn
//   through the same material passes, with their places worked out beforehand.
// Goal: at most 1.5x (dispatch, state selection and content layout on top of
// the draws).
#include "Benchmarks/DejaVuFontSupport.h"
#include "Benchmarks/GLESCameraBenchmarkSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/InterleavedRepetitions.h"
#include "Benchmarks/ScriptFieldBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"
#include "Runtime/UI/IMGUI/GUIManager.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/IMGUIInstall.h"
#include "Runtime/UI/IMGUI/IMGUIModule.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using TextRenderingPrivate::CachedTextMesh;
using TextRenderingPrivate::Font;

namespace bench_imgui
{
using namespace srt;

constexpr int32_t kFrameSide = 256;
constexpr int32_t kBoxes = 100;
constexpr int32_t kColumns = 10;
// Ten cells of 25 pixels span 250, so the grid fits the 256-pixel frame even with the small
// offsets added to each box.
constexpr float kCell = 25;

// What the OnGUI behaviour draws with; made once the device is up.
struct Boxes
{
    GUIStyle style;
    std::vector<GUIContent> labels;
    std::vector<Rectf> rects;
    // Counts repaints only; the benchmark compares it with its iterations.
    int64_t calls = 0;
};
// One shared instance, because the runtime calls OnGUI with no arguments. IMGUIWorld's constructor
// fills it, so the world must exist before the behaviour draws or the reference reads it.
Boxes& GetBoxes()
{
    static Boxes boxes;
    return boxes;
}

struct GameObjectClass : bench_script::EngineObject
{
    KV_CLASS(GameObjectClass);
};
// The OnGUI behaviour: 100 labelled boxes through the style.
struct BoxesScript : bench_script::MonoBehaviour
{
    KV_CLASS(BoxesScript);
    void OnGUI()
    {
        // A layout behaviour sees the layout event before the repaint; it
        // draws on the repaint only, as GUI code does.
        GUIState& state = GetCurrentGUIState();
        // Returning on other events keeps the count at one per frame and the layout event free of
        // drawing.
        if (state.currentEvent->type != kGUIRepaint)
            return;
        Boxes& boxes = GetBoxes();
        ++boxes.calls;
        for (int32_t i = 0; i < kBoxes; ++i)
            boxes.style.Draw(state, boxes.rects[size_t(i)], boxes.labels[size_t(i)], false, false, false, false);
    }
};
void GameObjectClass::RegisterClass(ClassBuilder<GameObjectClass>& c)
{
    c.extends<bench_script::EngineObject>();
}
void BoxesScript::RegisterClass(ClassBuilder<BoxesScript>& c)
{
    c.extends<bench_script::MonoBehaviour>();
    // OnGUI is registered under this name for the script class; the world is ready only if the GUI
    // manager then counts one behaviour.
    c.method<&BoxesScript::OnGUI>("OnGUI");
}
void RegisterEngine(ImageBuilder& image)
{
    bench_script::AddEngineBases(image);
    image.add<GameObjectClass>("KavelEngine", "GameObject");
}
void RegisterGame(ImageBuilder& image)
{
    // The empty namespace and this class name are the ones given to MonoScript::Init in
    // IMGUIWorld, and must stay the same in both places.
    image.add<BoxesScript>("", "BoxesScript");
}
const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace bench_imgui

namespace
{
using bench_imgui::Boxes;
using bench_imgui::GetBoxes;
using bench_imgui::kBoxes;
using bench_imgui::kFrameSide;

// Gives the GUI a screen as large as the render target, so screen and frame coordinates agree.
class FrameScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kFrameSide; }
    int32_t GetHeight() const override { return kFrameSide; }
};

// The device, the GUI module with its clip materials found by name, the
// font, the boxes' background and the behaviour on an active game object.
struct IMGUIWorld
{
    GLESCameraBench bench;
    Shader* clipShaders[2] = {nullptr, nullptr};
    Font* font = nullptr;
    Texture2D* atlas = nullptr;
    Texture2D* background = nullptr;
    RenderTexture* target = nullptr;
    GameObject* holder = nullptr;
    MonoScript* script = nullptr;
    bool ready = false;

    IMGUIWorld()
    {
        // Without a device nothing else is created, and the destructor leaves at the same test.
        if (bench.gles == nullptr)
            return;
        ResolveStaticVertexFormats();
        TextRenderingPrivate::TextRenderingModule::Create();
        SetManagerInContext(ManagerContext::kScriptMapper, GLESCameraBench::ProduceReset(ScriptMapper::kClassID));
        const char* const names[2] = {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText"};
        for (int32_t i = 0; i < 2; ++i)
        {
            tools::ShaderAsset asset;
            std::string error;
            // The pointer addition skips the "Hidden/" prefix, so the first source is looked up as
            // "Internal-GUITextureClip" in the built-in shader folder.
            if (!tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/" + (names[i] + std::strlen("Hidden/")),
                                         tools::ShaderCodeForm::kBlob, asset, error))
                return;
            clipShaders[i] = ProduceShaderFromAsset(asset);
            if (!clipShaders[i]->IsSupported())
                return;
            // The map keeps the full name with its prefix, as the materials are found by that
            // name.
            GetScriptMapper()->m_Shaders.m_ObjectToName[PPtr<Shader>(clipShaders[i])] = names[i];
        }
        // The names were written straight into the map, so the name index is rebuilt once both are
        // in. This has to come before the GUI module starts and looks up its clip shaders.
        GetScriptMapper()->m_Shaders.RebuildNameIndex();

        // Also fills in `atlas`, the font's texture, which the reference binds directly.
        font = MakeBenchDejaVuFont(12, atlas);

        // 16 x 16 texels with a 4-texel frame of its own colour.
        background = static_cast<Texture2D*>(GLESCameraBench::ProduceReset(Texture2D::kClassID));
        background->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0);
        std::vector<ColorRGBA32> texels;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                // True for the outer four texels on each side, which leaves an 8 x 8 centre. The
                // width matches the style's border, so the nine slices cut exactly between the two
                // colours.
                const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
                texels.push_back(frame ? ColorRGBA32(40, 60, 200, 255) : ColorRGBA32(90, 90, 90, 255));
            }
        background->SetPixels32(0, texels.data(), int32_t(texels.size()));
        // Nearest filtering keeps the frame colour unmixed; FrameShowsTheBoxes compares it
        // exactly.
        background->SetFilterMode(kTexFilterNearest);
        background->SetWrapMode(kTexWrapClamp);
        background->Apply(false, false);

        target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(kFrameSide);
        target->SetHeight(kFrameSide);
        if (!target->Create())
            return;

        Boxes& boxes = GetBoxes();
        GUIStyle& style = boxes.style;
        style.states[kGUIStateNormal].background = background->GetInstanceID();
        // A light yellow, 255, 255 and about 128 in bytes. Neither background colour has high red
        // and green, so the pixel check can tell label from box.
        style.states[kGUIStateNormal].textColor = ColorRGBA(1, 1, 0.5f, 1);
        style.border = {4, 4, 4, 4};
        style.padding = {2, 2, 2, 2};
        style.font = font->GetInstanceID();
        style.alignment = 4;
        for (int32_t i = 0; i < kBoxes; ++i)
        {
            GUIContent label;
            // Decimal digits have the same codes in UTF-16, so each char becomes one text unit.
            for (char c : std::to_string(i))
                label.text.push_back(uint16_t(c));
            boxes.labels.push_back(label);
            // Box 37 sits in column 7 and row 3, so its corner is at (175.4, 75.6). At 24 x 23 in
            // a cell of 25, neighbouring boxes do not touch.
            boxes.rects.emplace_back(float(i % bench_imgui::kColumns) * bench_imgui::kCell + 0.4f,
                                     float(i / bench_imgui::kColumns) * bench_imgui::kCell + 0.6f, 24.0f, 23.0f);
        }

        // The GUI module as the player installs it, and the behaviour.
        MonoBehaviourModuleHooks hooks;
        // The hooks and the module are set up before the behaviour is attached, so that the GUI
        // manager can pick it up.
        FillIMGUIBehaviourHooks(hooks);
        SetMonoBehaviourModuleHooks(&hooks);
        InitializeIMGUIModule();
        script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID));
        script->ResetToDefaults();
        script->Init("", "BoxesScript", "", srt::kGameImageName, false);
        script->AwakeAfterLoad(4);
        holder = MakeActiveGameObject();
        auto* behaviour = static_cast<MonoBehaviour*>(GLESCameraBench::ProduceReset(MonoBehaviour::kClassID));
        // The script is set before the behaviour joins the active object, so it already has its
        // class when it is attached.
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        holder->AddComponentInternal(behaviour);
        // Exactly one behaviour is required, since a second would draw the boxes twice; both clip
        // materials are needed by the reference too.
        ready = GetGUIManagerPtr() != nullptr && GetGUIManagerPtr()->GetBehaviourCount() == 1 &&
                GetGUIClipMaterial() != nullptr && GetGUIClipTextMaterial() != nullptr;
    }
    ~IMGUIWorld()
    {
        if (bench.gles == nullptr)
            return;
        // Teardown runs from users to resources: rendering stops, the holder goes, the GUI and
        // text modules close, and then the script, target, textures, font and shaders are
        // destroyed. The script mapper is unset last, after the shaders it names.
        bench.StopRendering();
        if (holder != nullptr)
            DestroyGameObject(holder);
        CleanupIMGUIModule();
        SetMonoBehaviourModuleHooks(nullptr);
        TextRenderingPrivate::TextRenderingModule::Destroy();
        BuiltinTextures::DestroyAll();
        for (Object* object : std::initializer_list<Object*>{script, target, background, font, atlas, clipShaders[0],
                                                             clipShaders[1]})
            if (object != nullptr)
                DestroySingleObject(object);
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
    }

    // One player frame drawn into the target by `draw`.
    template <class Draw> void Frame(Draw draw)
    {
        bench.PlayerFrame(
            [&]
            {
                RenderTexture::SetActive(target);
                const float black[4] = {0, 0, 0, 1};
                GetGfxDevice()->Clear(kGfxClearAll, black, 1.0f, 0);
                draw();
            });
    }

    // The frame's pixel at (x, y) from the top left.
    ColorRGBA32 PixelAt(int32_t x, int32_t y)
    {
        // Reads back the whole frame for a single pixel, so it is kept to the checks after the
        // timed loops.
        Image frame(kFrameSide, kFrameSide, kTexFormatRGBA32);
        RenderTexture::SetActive(target);
        // A failed readback returns zeros, which fail both colour checks, so it is reported as a
        // wrong frame.
        if (!bench.gles->ReadbackImage(frame, 0, 0, kFrameSide, kFrameSide, 0, 0))
            return ColorRGBA32(0, 0, 0, 0);
        // The image's rows start at the bottom, hence the flip: (2, 2) from the top left lies in
        // row 253, at byte (253 * 256 + 2) * 4 = 259080.
        const uint8_t* p = frame.GetImageData() + (size_t(kFrameSide - 1 - y) * kFrameSide + size_t(x)) * 4;
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
    // Whether the last frame shows the boxes: the first box's frame colour
    // at its top-left and some label colour inside the last box.
    bool FrameShowsTheBoxes()
    {
        // The first box starts at (0.4, 0.6) and its frame is four pixels wide, so (2, 2) lies
        // inside the frame.
        const ColorRGBA32 corner = PixelAt(2, 2);
        if (corner.r != 40 || corner.g != 60 || corner.b != 200)
            return false;
        // Box 99 covers about 225.4 to 249.4 across and 225.6 to 248.6 down, and the scan stays
        // around that area. It stops at the first label pixel found.
        for (int32_t y = 225; y < 248; ++y)
            for (int32_t x = 225; x < 249; ++x)
            {
                const ColorRGBA32 p = PixelAt(x, y);
                if (p.r > 200 && p.g > 200 && p.b < 160)
                    return true;
            }
        return false;
    }
};

// Shared by both benchmarks and built on the first Get. That must happen after main has started
// the object model, and main resets it before returning.
LazyFixture<IMGUIWorld>& GetWorld()
{
    static LazyFixture<IMGUIWorld> world;
    return world;
}

// On null the benchmark has already been marked as skipped, and the caller only has to return.
IMGUIWorld* PrepareWorld(benchmark::State& state)
{
    IMGUIWorld& world = GetWorld().Get();
    if (!world.ready)
    {
        state.SkipWithError("no GLES 3 context, clip shaders or GUI behaviour");
        return nullptr;
    }
    return &world;
}

void BM_GUIRepaintOf100LabelledBoxes(benchmark::State& state)
{
    IMGUIWorld* world = PrepareWorld(state);
    if (world == nullptr)
        return;
    Boxes& boxes = GetBoxes();
    // Shaders, glyphs and text meshes are made in the first frames.
    for (int32_t i = 0; i < 3; ++i)
        world->Frame([] { GUIManager::Repaint(0); });
    // Taken after the warm-up frames, so only the timed repaints are compared with the iteration
    // count.
    const int64_t before = boxes.calls;
    for (auto _ : state)
        world->Frame([] { GUIManager::Repaint(0); });
    // Too few calls would mean measuring an empty repaint, and too many would mean extra events or
    // behaviours. Either would spoil the comparison with the reference.
    if (boxes.calls - before != int64_t(state.iterations()))
        state.SkipWithError("the repaint did not call OnGUI once a frame");
    else if (!world->FrameShowsTheBoxes())
        state.SkipWithError("the frame does not show the boxes and their labels");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_GUIRepaintOf100LabelledBoxes)->Unit(benchmark::kMicrosecond);

// One label's draw as the style draws its text: the text clip material's
// colour and font texture, a view translated to the text's place, and the
// mesh once per pass.
void DrawLabel(const CachedTextMesh& entry, const Rectf& textRect, const ColorRGBA& color, Texture* fontTexture,
               Material& material)
{
    GfxDevice& device = *GetGfxDevice();
    material.SetColor(GUIPropertyName("_Color"), color);
    material.SetTexture(GUIPropertyName("_MainTex"), fontTexture);
    ShaderWarmUpDeviceAdapter adapter(device);
    const DeviceMatricesState savedMatrices(adapter);
    // The cached mesh does not hold the label's place on screen. The offset for this rectangle
    // goes into the view matrix, so the mesh is drawn without rebuilding its vertices.
    const Vector2f offset = entry.GetTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0));
    device.SetViewMatrix(view);
    const int32_t subShader = material.GetShader()->GetActiveSubShaderIndex();
    // SetPass returns the channel bindings the draw needs; a pass that returns null is skipped.
    for (int32_t pass = 0; pass < material.GetPassCount(); ++pass)
        if (const ShaderChannelBindings* channels = material.SetPass(pass, *GetSharedPassContext(), subShader))
            DrawMeshDynamic(*channels, *entry.mesh, GetTrailVertexFormat());
}

// The reference: the same quads and the same cached meshes, placed once.
void BM_DrawTextureAndTextLoopOf100Boxes(benchmark::State& state)
{
    IMGUIWorld* world = PrepareWorld(state);
    if (world == nullptr)
        return;
    Boxes& boxes = GetBoxes();
    GUIState& gui = GetGUIState(0);
    // A hand-made repaint event stands in for the one the GUI manager would dispatch, so the clip
    // state opens and closes as in a real repaint.
    InputEvent repaint(0);
    repaint.type = kGUIRepaint;
    // What the loop needs for one box, worked out before timing. The mesh pointer is borrowed from
    // the text mesh cache and is not freed here.
    struct Box
    {
        Rectf background;
        Rectf text;
        const CachedTextMesh* mesh;
    };
    std::vector<Box, sys::Allocator<Box>> placed;
    // PlanDraw works against the current clip state, so the planning runs between Begin and End.
    // Each Begin needs its End, including on the early return below.
    gui.clipState.Begin(repaint);
    for (int32_t i = 0; i < kBoxes; ++i)
    {
        // The plan comes from the same style, rectangles and labels as the measured repaint, so
        // both benchmarks place their quads and texts alike.
        const GUIStyleDrawPlan plan = boxes.style.PlanDraw(gui, boxes.rects[size_t(i)], boxes.labels[size_t(i)], false,
                                                           false, false, false);
        if (plan.textMesh == nullptr || plan.textMesh->mesh == nullptr)
        {
            gui.clipState.End(repaint);
            state.SkipWithError("a label has no cached text mesh");
            return;
        }
        placed.push_back({plan.backgroundRect, plan.layout.text, plan.textMesh});
    }
    gui.clipState.End(repaint);
    GUITextureBorders borders;
    // The same four pixels as the style's border, so the background is sliced in the same way.
    borders.left = borders.right = borders.top = borders.bottom = 4;
    const ColorRGBA textColor = boxes.style.states[kGUIStateNormal].textColor;
    Texture* fontTexture = world->atlas;
    Material* clip = GetGUIClipMaterial();
    Material* clipText = GetGUIClipTextMaterial();
    Texture* background = world->background;
    // Captures by reference, so `placed`, the event and the borders must outlive the frames. They
    // do, since the frames all run inside this function.
    const auto frame = [&]
    {
        gui.clipState.Begin(repaint);
        // Valid only after Begin, and the same for all boxes, so it is read once per frame.
        const Rectf visible = gui.clipState.GetVisibleRect();
        for (const Box& box : placed)
        {
            SetClipTextureRect(visible);
            // Full white leaves the texture's colours as they are, which the exact check of the
            // frame colour relies on.
            DrawGUITexture(box.background, background, borders, ColorRGBA32(255, 255, 255, 255), clip);
            SetClipTextureRect(visible);
            DrawLabel(*box.mesh, box.text, textColor, fontTexture, *clipText);
        }
        gui.clipState.End(repaint);
    };
    // The same three warm-up frames as the other benchmark, so first-use work is left out of both
    // timings.
    for (int32_t i = 0; i < 3; ++i)
        world->Frame(frame);
    for (auto _ : state)
        world->Frame(frame);
    // The reference has to pass the same picture check; otherwise the ratio could compare
    // different amounts of drawing.
    if (!world->FrameShowsTheBoxes())
        state.SkipWithError("the frame does not show the boxes and their labels");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_DrawTextureAndTextLoopOf100Boxes)->Unit(benchmark::kMicrosecond);
// bench-target: BM_GUIRepaintOf100LabelledBoxes <= 1.5x BM_DrawTextureAndTextLoopOf100Boxes
} // namespace

int main(int argc, char** argv)
{
    // Nothing else has been started at this point, so a failure can return at once.
    if (!bench_script::StartBenchScriptImages(bench_imgui::kEngine, bench_imgui::kGame))
        return 1;
    // Registers the classes the world produces, along with base classes and managers. Each row
    // holds the class ID, its registration and optional initialise and clean-up functions, null
    // where a class has none.
    StartObjectModel({
        {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
        {Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
        {ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr},
        {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
        {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
        {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
        {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
         &RenderTexture::CleanupClass},
        {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
        {Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, &Font::CleanupClass},
        {PlayerSettings::kClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass, nullptr},
        {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {::Behaviour::kClassID, &::Behaviour::RegisterClass, &::Behaviour::InitializeClass, &::Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
         &MonoBehaviour::CleanupClass},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
        {GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
    });
    // The factory has to be in place before InitScreenManager, so that the manager made is the one
    // with the fixed frame size.
    SetScreenManagerFactory([]() -> ScreenManager* { return new FrameScreen; });
    InitScreenManager();
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
    // The names are set before the manager awakes. The game image's name is also the one the
    // world's MonoScript is initialised with, which ties the script to BoxesScript.
    manager->SetAssemblyNames({"KavelEngine.dll", srt::kGameImageName});
    manager->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
    std::vector<char*> arguments = WithInterleavedRepetitions(argc, argv);
    // The list has one entry more than the argument count, like the closing null of argv, hence
    // the minus one. The vector must stay alive while the benchmarks run.
    const bool ran = RunBenchmarks(int(arguments.size()) - 1, arguments.data());
    // The world is torn down here rather than during static destruction, while the object model
    // and script runtime are still up.
    GetWorld().Reset();
    return ran ? 0 : 1;
}
