/*
 * Checks which image filters a camera keeps, in what order its two chains run and which textures
 * they read and write. Rendering is replaced by hooks that append text to RenderLog(), so the
 * tests compare lists of strings instead of pixels. The fixture's named textures are static
 * members, because the hooks are lambdas without captures; the preparation hook hands the first
 * two to a camera's ImageFilters, and TextureName turns pointers back into words for the log.
 * Graphics caps are global state, so SetUp saves them and TearDown puts them back. Some tests
 * leave the camera out and drive an ImageFilters object directly.
 */
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using Lines = std::vector<std::string>;

// The bodies are empty because the tests look at the addresses of these functions: two distinct
// pointers are enough to tell registrations apart.
void FirstImageEffect(Object*, Object*, Object*) {}
void SecondImageEffect(Object*, Object*, Object*) {}

class ImageFilterTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Saved before anything changes: the two formats are forced on just below, and the test of
        // the camera events turns the clip-depth flag off.
        savedCaps = {caps.renderTextureFormatSupported[0], caps.renderTextureFormatSupported[kRTFormatDepth],
                     caps.clipDepthMinusOneToOne};
        caps.renderTextureFormatSupported[0] = true;
        caps.renderTextureFormatSupported[kRTFormatDepth] = true;
        // The two filter textures share one size, 32 x 16, which differs from the 64 x 64 target,
        // so a region of 32 x 16 can be traced to the filter textures.
        s_First = &MakeSizedTexture(32, 16);
        s_Second = &MakeSizedTexture(32, 16);
        s_Target = &MakeSizedTexture(64, 64);

        CameraRenderSetupHooks setup;
        // Stands in for the filters' preparation: textures only when a chain
        // needs them.
        setup.prepareImageFilters = [](Camera& camera, bool forceIntoRT, bool, int32_t)
        {
            ImageFilters& filters = camera.GetRenderLoop().GetImageFilters();
            // With no filter and no forced target the pointers stay as they were, so the camera
            // goes on drawing into its own target.
            if (!filters.HasFilters() && !forceIntoRT)
                return;
            filters.firstTargetTexture = s_First;
            filters.secondTargetTexture = s_Second;
        };
        // The cast lets a const camera reach GetRenderLoop(); the list is only read.
        setup.hasAfterOpaqueFilters = [](const Camera& camera)
        { return !const_cast<Camera&>(camera).GetRenderLoop().GetImageFilters().GetAfterOpaqueFilters().empty(); };
        setup.getFirstImageFilterTarget = [](Camera& camera)
        { return camera.GetRenderLoop().GetImageFilters().GetFirstTargetTexture(); };
        setup.runCameraEvent = [](Camera&, int32_t event, RenderNodeQueue&)
        { RenderLog().push_back("event " + std::to_string(event)); };
        SetCameraRenderSetupHooks(&setup);

        RenderLoopFunctions loops;
        loops.runForwardShaderRenderLoop =
            [](RenderLoopContext& context, dynamic_array<RenderObject>&, CullResults&, bool opaque, bool, bool)
        {
            // Opaque passes are skipped. The target's name is taken at the moment the transparent
            // pass runs, which shows whether the camera has moved to another texture after the
            // opaque chain.
            if (!opaque)
                RenderLog().push_back("transparent into " + TextureName(context.m_Camera->GetCurrentTargetTexture()));
        };
        loops.renderImageFilters = [](ImageFilters&, ShaderPassContext&, RenderTexture* finalTarget, bool forceIntoRT,
                                      bool afterOpaque, bool grabbed, bool)
        {
            // A line reads, for example, "final chain into back buffer forced": the chain, its
            // destination, then the flags that are set.
            RenderLog().push_back(std::string(afterOpaque ? "opaque chain" : "final chain") + " into " +
                                  TextureName(finalTarget) + (forceIntoRT ? " forced" : "") +
                                  (grabbed ? " grabbed" : ""));
        };
        SetRenderLoopFunctions(&loops);
    }
    void TearDown() override
    {
        // The hooks read the static textures, so they are removed before those pointers are
        // cleared.
        SetCameraRenderSetupHooks(nullptr);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.renderTextureFormatSupported[0] = savedCaps[0];
        caps.renderTextureFormatSupported[kRTFormatDepth] = savedCaps[1];
        caps.clipDepthMinusOneToOne = savedCaps[2];
        s_First = s_Second = s_Target = nullptr;
        CameraRenderTest::TearDown();
    }

    RenderTexture& MakeSizedTexture(int32_t width, int32_t height)
    {
        RenderTexture& texture = MakeTexture();
        texture.SetWidth(width);
        texture.SetHeight(height);
        // The sizes go in before the awake call, whose flag 4 marks an object made from code.
        texture.AwakeAfterLoad(4);
        return texture;
    }
    static std::string TextureName(const RenderTexture* texture)
    {
        // Null has to be tested first: while s_First is null, a null texture would otherwise read
        // as "first".
        if (texture == nullptr)
            return "back buffer";
        return texture == s_First ? "first" : texture == s_Second ? "second" : texture == s_Target ? "target" : "other";
    }
    // The log lines of the image-filter steps and what rendered between them.
    static Lines StepLines()
    {
        // Keeps the lines that start with one of the prefixes, in log order. "event 1" lets in 12,
        // 13, 18 and 19 but drops an event such as 5. No prefix begins with another, so a line is
        // taken once at most.
        Lines lines;
        for (const std::string& line : RenderLog())
            for (const char* prefix : {"event 1", "opaque chain", "final chain", "transparent"})
                if (line.rfind(prefix, 0) == 0)
                    lines.push_back(line);
        return lines;
    }

    static inline RenderTexture* s_First = nullptr;
    static inline RenderTexture* s_Second = nullptr;
    static inline RenderTexture* s_Target = nullptr;
    // Default colour and depth formats, clip depth range.
    std::array<bool, 3> savedCaps{};
};

// Feeds a series of registrations to an ImageFilters and compares both chains as text: "0b 1a"
// means component 0 with the second function, then component 1 with the first.
TEST_F(ImageFilterTest, FiltersKeepTheOrderOfTheirComponents)
{
    GameObject* owner = MakeGameObject(
        "owner", {Camera::kClassID, PlainComponent::kClassID, PlainComponent::kClassID, PlainComponent::kClassID});
    // Belongs to no game object, so it has no place to be sorted by; the test destroys it by hand
    // at its end.
    auto* loose = static_cast<Component*>(Object::Produce(PlainComponent::kClassID));
    // Components 0-2 sit at places 2-4 of the game object; 3 has none.
    Component* components[] = {owner->GetComponentPtrAtIndex(2), owner->GetComponentPtrAtIndex(3),
                               owner->GetComponentPtrAtIndex(4), loose};
    const ImageFilterFunc functions[] = {&FirstImageEffect, &SecondImageEffect};
    struct Add
    {
        int component;
        int function;
        bool afterOpaque;
    };
    struct Case
    {
        const char* name;
        std::vector<Add> adds;
        const char* afterOpaque;
        const char* afterEverything;
    };
    // The fields of an add are component, function and the after-opaque flag. In the third case
    // 1a, 2a and 0b are followed by 1a again: the chain still holds one 1a, at its component's
    // place. In the fourth the repeat carries the other flag, so 1a leaves the final chain for the
    // opaque one.
    const Case cases[] = {
        {"component order, not registration order", {{2, 0, false}, {0, 0, false}, {1, 0, false}}, "", "0a 1a 2a"},
        {"one component: registration order", {{1, 1, false}, {1, 0, false}}, "", "1b 1a"},
        {"re-adding moves, not duplicates",
         {{1, 0, false}, {2, 0, false}, {0, 1, false}, {1, 0, false}},
         "",
         "0b 1a 2a"},
        {"re-adding with the other flag changes chain", {{1, 0, false}, {2, 0, false}, {1, 0, true}}, "1a", "2a"},
        {"no game object goes first", {{0, 0, true}, {3, 0, true}, {2, 1, true}}, "3a 0a 2b", ""},
    };
    auto describe = [&](const dynamic_array<ImageFilter>& filters)
    {
        std::string text;
        for (const ImageFilter& filter : filters)
        {
            // The pointer's position in the array is its number; a component that is not in the
            // array would show up as 4.
            const int index = static_cast<int>(
                std::find(std::begin(components), std::end(components), filter.component) - std::begin(components));
            text += (text.empty() ? "" : " ") + std::to_string(index) + (filter.renderFunc == functions[0] ? "a" : "b");
        }
        return text;
    };
    for (const Case& c : cases)
    {
        // A new object for each case, so no registration carries over to the next.
        ImageFilters filters;
        for (const Add& add : c.adds)
            filters.AddImageFilter({components[add.component], functions[add.function], false, add.afterOpaque});
        EXPECT_EQ(describe(filters.GetAfterOpaqueFilters()), c.afterOpaque) << c.name;
        EXPECT_EQ(describe(filters.GetAfterEverythingFilters()), c.afterEverything) << c.name;
    }

    // The camera keeps its filters in its render loop; removal matches the
    // component and the function.
    auto& camera = *static_cast<Camera*>(owner->QueryComponentExactClassID(Camera::kClassID));
    // All three are registered with the LDR flag set, and 0a alone goes to the opaque chain.
    for (const Add& add : std::vector<Add>{{0, 0, true}, {0, 1, false}, {1, 0, false}})
        camera.AddImageFilter({components[add.component], functions[add.function], true, add.afterOpaque});
    // Both flags differ from those 0a was added with, and it still has to go, which empties the
    // opaque chain. 0b stays because its function is another one.
    camera.RemoveImageFilter({components[0], functions[0], false, false});
    const ImageFilters& kept = camera.GetRenderLoop().GetImageFilters();
    EXPECT_EQ(describe(kept.GetAfterOpaqueFilters()), "");
    EXPECT_EQ(describe(kept.GetAfterEverythingFilters()), "0b 1a");
    EXPECT_TRUE(kept.GetAfterEverythingFilters()[0].transformsToLDR);
    DestroySingleObject(loose);
}

// The scan depends on bit 4 of the awake mode: 0 and 1 must leave the log empty, while 4 and 5 (4
// + 1) must log one scan.
TEST_F(ImageFilterTest, ACameraMadeFromCodeOffersItsGameObjectsBehaviours)
{
    Camera& camera = MakeCamera("cam");
    // Starts from the hooks already installed and replaces one, so the others keep working.
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.addScriptImageFilters = [](Camera& scanned) { RenderLog().push_back("scan " + NameOf(&scanned)); };
    SetRenderModuleHooks(&hooks);
    // Flag 4: instantiated or created from code; 1: loaded from disk.
    for (const auto& [mode, scans] : {std::pair{0, false}, {1, false}, {4, true}, {5, true}})
    {
        // Making the camera, or the mode before, may have logged a scan already; the check must
        // see this call alone.
        RenderLog().clear();
        camera.AwakeAfterLoad(mode);
        EXPECT_EQ(LogOf("scan"), scans ? Lines{"scan cam"} : Lines{}) << mode;
    }
}

// In these six combinations the second texture is the source only when an opaque filter exists,
// and then if the target is forced, or if there is a final filter too and the frame was not
// grabbed. A forced target without an opaque filter stays with the first texture, and so do both
// chains with a grabbed frame and no forced target.
TEST_F(ImageFilterTest, TheFinalChainReadsTheFirstTextureUnlessBothChainsOrAForcedTargetNeedTheSecond)
{
    GameObject* owner = MakeGameObject("owner", {PlainComponent::kClassID});
    Component* component = owner->GetComponentPtrAtIndex(1);
    struct Case
    {
        bool afterOpaque;
        bool afterEverything;
        bool forceIntoRT;
        bool grabbed;
        bool second;
    };
    const Case cases[] = {
        {false, true, true, false, false}, {true, false, false, false, false}, {true, false, true, false, true},
        {true, true, false, false, true},  {true, true, false, true, false},   {true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        ImageFilters filters;
        filters.firstTargetTexture = s_First;
        filters.secondTargetTexture = s_Second;
        if (c.afterOpaque)
            filters.AddImageFilter({component, &FirstImageEffect, false, true});
        // Both chains share one component, so the functions must differ: adding the same pair
        // again with the other flag would move the first entry instead of making a second.
        if (c.afterEverything)
            filters.AddImageFilter({component, &SecondImageEffect, false, false});
        EXPECT_EQ(filters.GetFinalChainSource(c.forceIntoRT, c.grabbed), c.second ? s_Second : s_First)
            << c.afterOpaque << c.afterEverything << c.forceIntoRT << c.grabbed;
    }
}

// Puts a different texture behind three indices: 1 answers the active texture, 2 the camera's
// current target and 4 the loop's temporary of that number. For 5, 16 and -1 the answer is null,
// which TextureName writes as "back buffer".
TEST_F(ImageFilterTest, BuiltinRenderTexturesAndStartUpKeywords)
{
    Camera& camera = MakeCamera("cam");
    RenderLoop& loop = camera.GetRenderLoop();
    loop.SetTemporary(4, s_Second);
    camera.SetCurrentTargetTexture(s_First);
    ASSERT_TRUE(RenderTexture::SetActive(s_Target));
    const std::pair<int32_t, RenderTexture*> cases[] = {
        {1, s_Target}, {2, s_First}, {4, s_Second}, {5, nullptr}, {16, nullptr}, {-1, nullptr},
    };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(TextureName(camera.GetBuiltinRenderTexture(index)), TextureName(expected)) << index;
    // The active texture and the loop's temporary are reset before the fixture drops its textures.
    RenderTexture::SetActive(nullptr);
    loop.SetTemporary(4, nullptr);

    // The class start-up made the keywords the cameras switch.
    for (const char* name : {"SOFTPARTICLES_ON", "KAVEL_COLORSPACE_GAMMA"})
    {
        // Searched by text, so the test does not depend on the index a keyword was given.
        bool found = false;
        for (int32_t i = 0; i < GetShaderKeywordCount(); ++i)
            found = found || std::strcmp(GetShaderKeywordName(i), name) == 0;
        EXPECT_TRUE(found) << name;
    }
}

// Renders one camera per case and compares the order of the steps. Events 12 and 13 enclose the
// opaque chain, 18 and 19 the final one, with the transparent pass between them. The chain steps
// are called even without filters, so what varies is their destination and flags.
TEST_F(ImageFilterTest, EachChainRunsBetweenItsCameraEvents)
{
    // With this flag off, a height sign of true gives the first texture a negative texel height,
    // which the check of its sign after rendering relies on.
    GetGraphicsCaps().clipDepthMinusOneToOne = false;
    RenderSurfaceHandle backBuffer = device.GetBackBufferColorSurface();
    // With the viewport set below, a back buffer of 100 x 50 puts the camera's corner at 0.25 x
    // 100 = 25 and 0.5 x 50 = 25. The expected grab "25 25 32 16" starts there and has the first
    // texture's size, not the viewport's 50 x 25.
    backBuffer->width = 100;
    backBuffer->height = 50;
    struct Case
    {
        const char* name;
        bool target;
        uint32_t clearFlags;
        int afterOpaqueFilters;
        int finalFilters;
        Lines expected;
        // The frame region copied into the first texture, or "" for none.
        const char* grab;
    };
    // The transparent line tells where the camera draws after the opaque chain: its own target
    // without filters, the first texture with a final filter, the second after an opaque filter.
    // The grabbing camera stays on the back buffer, because its frame is copied out instead.
    const Case cases[] = {
        {"no filters on the back buffer",
         false,
         Camera::kClearSkybox,
         0,
         0,
         {"event 12", "opaque chain into back buffer", "event 13", "transparent into back buffer", "event 18",
          "final chain into back buffer", "event 19"},
         ""},
        {"no filters: a target texture stays the target",
         true,
         Camera::kClearSkybox,
         0,
         0,
         {"event 12", "opaque chain into target", "event 13", "transparent into target", "event 18",
          "final chain into target", "event 19"},
         ""},
        {"final filter: the camera goes on into the first texture",
         true,
         Camera::kClearSkybox,
         0,
         1,
         {"event 12", "opaque chain into target", "event 13", "transparent into first", "event 18",
          "final chain into target", "event 19"},
         ""},
        {"opaque filter forces an intermediate and moves on to the second",
         false,
         Camera::kClearSkybox,
         1,
         0,
         {"event 12", "opaque chain into back buffer forced", "event 13", "transparent into second", "event 18",
          "final chain into back buffer forced", "event 19"},
         ""},
        {"a depth-only back-buffer camera grabs the frame for its final chain",
         false,
         Camera::kClearDepthOnly,
         0,
         1,
         {"event 12", "opaque chain into back buffer grabbed", "event 13", "transparent into back buffer", "event 18",
          "final chain into back buffer grabbed", "event 19"},
         "25 25 32 16"},
    };
    for (const Case& c : cases)
    {
        Camera& camera = MakeCamera("cam", 0, c.target ? s_Target : nullptr);
        if (!c.target)
            camera.SetTargetBuffers(nullptr, 1, &backBuffer, nullptr, nullptr);
        camera.SetClearFlags(c.clearFlags);
        camera.SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.5f));
        GameObject* owner = camera.GetGameObjectPtr();
        // The first afterOpaqueFilters of them go to the opaque chain and the rest to the final
        // one. Each gets a new component, so the registrations stay separate entries although the
        // function is the same.
        for (int i = 0; i < c.afterOpaqueFilters + c.finalFilters; ++i)
        {
            Component* behaviour = static_cast<Component*>(
                Object::Produce(PlainComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            owner->AddComponentInternal(behaviour);
            camera.AddImageFilter({behaviour, &FirstImageEffect, false, i < c.afterOpaqueFilters});
        }
        // Made first: making a texture resets its texel size.
        ASSERT_TRUE(s_First->Create());
        s_First->SetTexelHeightSign(true);
        // Setting up the camera may log too, so the comparison starts from empty logs.
        RenderLog().clear();
        device.calls.clear();

        // Both calls run for each case, as the camera may draw into a texture or to the back
        // buffer. The expected lines hold one run of events, so just one of the two calls may
        // render it.
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);

        EXPECT_EQ(StepLines(), c.expected) << c.name;
        std::string grab;
        for (const std::string& call : device.calls)
            if (call.rfind("GrabIntoRenderTexture", 0) == 0)
            {
                // Trailing blanks are cut first, so that the tail of the call can be compared with
                // the expected text: 11 characters for "25 25 32 16".
                const std::string region = call.substr(0, call.find_last_not_of(' ') + 1);
                grab = region.substr(region.size() - std::strlen(c.grab));
            }
        EXPECT_EQ(grab, c.grab) << c.name;
        // The texel height was made negative before rendering, and a grab leaves it positive. The
        // sign therefore tells whether the first texture received the frame, also in the cases
        // that expect no grab.
        EXPECT_EQ(s_First->GetTexelSizeY() > 0, *c.grab != 0) << c.name;
        // A camera left alive would be rendered again in the next case and add its own lines.
        DestroyObjectImmediate(owner);
    }
}
} // namespace
