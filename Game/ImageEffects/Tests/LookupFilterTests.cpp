// The lookup filters: strip shapes, the strip and volume paths, the
// conversion of strips to 3D tables and its cache, and the named tables
// loaded from the resources.
#include "Game/ImageEffects/LookupFilters.h"
#include "Game/ImageEffects/Tests/ResourceEffectTest.h"
#include "Runtime/Textures/Texture/Texture3D.h"
#include "ScriptAPI/Diagnostics/Annotations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace effects_test
{
namespace
{
using kvfx::LoFiPalette;
using kvfx::LoFiPalettePreset;
using kvfx::LookupFilter;
using kvfx::LookupFilter3D;
using kvfx::Vintage;
using kvfx::VintageFilter;
using kvfx::VintageLegacy;

::Texture3D* EngineVolumeOf(KavelEngine::Texture3D* volume)
{
    return reinterpret_cast<::Texture3D*>(volume->m_NativePtr.value);
}
// Entry i of an ARGB32 volume as (r, g, b, a) bytes.
std::string VolumeEntry(KavelEngine::Texture3D* volume, int32_t i)
{
    const uint8_t* p = EngineVolumeOf(volume)->GetWritablePixelData() + 4 * i;
    return std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]) + " " + std::to_string(p[0]);
}

class LookupFilterTest : public ResourceEffectTest
{
protected:
    // The filter on both shaders, set before it wakes; Start has run.
    template <class T> T* Filter(bool always = false)
    {
        Shader* stripShader = MakeEffectShader("Strip", 8);
        Shader* volumeShader = MakeEffectShader("Volume", 4);
        T* filter = AddBehaviour<T>(true,
                                    [&](T& e)
                                    {
                                        e.StripShader = ScriptWrapperOf<KavelEngine::Shader>(stripShader);
                                        e.VolumeShader = ScriptWrapperOf<KavelEngine::Shader>(volumeShader);
                                        e.AlwaysUseStrip = always;
                                    });
        RunBehaviours();
        return filter;
    }
};

constexpr char kLookupCopy[] = "copy source>destination";
std::string LookupBlit(int32_t pass)
{
    return "blit source>destination pass " + std::to_string(pass) + " 640x480 f0";
}
} // namespace

TEST_F(LookupFilterTest, StripShapeIsHeightTheFloorOfTheRootOfTheWidth)
{
    const struct
    {
        int32_t width, height;
        bool valid;
    } rows[] = {{256, 16, true},  {256, 15, false}, {1024, 32, true}, {1024, 31, false},
                {1030, 32, true}, {9, 3, true},     {1, 1, true},     {8, 3, false}};
    for (const auto& row : rows)
        EXPECT_EQ(LookupFilter3D::IsStripShapeValid(Strip(row.width, row.height, "strip")), row.valid)
            << row.width << " x " << row.height;
    EXPECT_FALSE(LookupFilter3D::IsStripShapeValid(nullptr));
}

// The strip path writes the strip's sizes and the amount; the pass follows
// the colour space; AlwaysUseStrip forces it on a device with 3D textures.
TEST_F(LookupFilterTest, StripPathWritesTheStripsSizes)
{
    for (bool linear : {false, true})
    {
        SetLinearColorSpace(linear);
        auto* filter = Filter<LookupFilter3D>(true);
        filter->LutStrip = Strip(256, 16, "strip");
        filter->Amount = 0.5f;
        EXPECT_EQ(RenderFrameOf(filter),
                  (Trace{"texture _LookupTex strip", "vector _Params1 " + TraceVector(1.0f / 256, 1.0f / 16, 15, 0),
                         "vector _Params2 (0.5, 0, 0, 0)", LookupBlit(linear ? 1 : 0)}));
        EXPECT_EQ(TheTrace().Blits().back().shader, "Hidden/Test/Strip");
        EXPECT_FALSE(filter->convertedVolume);
    }
}

// Entry r + N g + N^2 b of the table is strip texel (N - 1 - g) W + b N + r,
// W the strip's width: exact strips and one wider than N^2.
TEST_F(LookupFilterTest, ConversionRemapsTheStripsTexels)
{
    for (int32_t width : {4, 5, 16, 20, 1030})
    {
        SCOPED_TRACE(width);
        auto* filter = Filter<LookupFilter3D>();
        filter->LutStrip = Strip(width, static_cast<int32_t>(std::floor(std::sqrt(float(width)))), "table");
        const std::string raised = RaisedBy([&] { filter->ConvertStripToVolume(); });
        ASSERT_EQ(raised, "");
        KavelEngine::Texture3D* volume = filter->convertedVolume.object();
        ASSERT_NE(volume, nullptr);
        const int32_t n = volume->get_width();
        EXPECT_EQ(srt::StringToUTF8(filter->convertedStripName), "table");
        ::Texture3D* engine = EngineVolumeOf(volume);
        EXPECT_EQ(engine->GetDataHeight(), n);
        EXPECT_EQ(engine->GetMipmapCount(), 1);
        EXPECT_EQ(engine->GetHideFlags(), 61);
        EXPECT_EQ(engine->GetSettings().m_WrapMode, kTexWrapClamp);
        for (int32_t i = 0; i < n * n * n; ++i)
        {
            const int32_t r = i % n, g = (i / n) % n, b = i / (n * n);
            const int32_t texel = (n - 1 - g) * width + b * n + r;
            ASSERT_EQ(VolumeEntry(volume, i),
                      std::to_string(texel % 256) + " " + std::to_string(texel / 256) + " 0 255")
                << r << " " << g << " " << b;
        }
    }
    // A 4 x 2 strip: entry (1, 0, 1) from texel 7; a 5 x 2 one reads texel 8.
    for (int32_t width : {4, 5})
    {
        auto* filter = Filter<LookupFilter3D>();
        filter->LutStrip = Strip(width, 2, "two");
        filter->ConvertStripToVolume();
        EXPECT_EQ(VolumeEntry(filter->convertedVolume.object(), 1 + 4 * 1), width == 4 ? "7 0 0 255" : "8 0 0 255");
    }
}

// The volume path converts once per strip name and writes the table's
// scale and offset; another texture of the same name waits for Reset.
TEST_F(LookupFilterTest, VolumePathConvertsOncePerStripName)
{
    auto* filter = Filter<LookupFilter3D>();
    filter->LutStrip = Strip(4, 2, "two");
    filter->Amount = 0.75f;
    EXPECT_EQ(RenderFrameOf(filter), (Trace{"texture _LookupTex texture",
                                            "vector _Params " + TraceVector(0.5f, 0.25f, 0.75f, 0), LookupBlit(0)}));
    EXPECT_EQ(TheTrace().Blits().back().shader, "Hidden/Test/Volume");
    KavelEngine::Texture3D* first = filter->convertedVolume.object();
    RenderFrameOf(filter);
    EXPECT_EQ(filter->convertedVolume.object(), first);

    filter->LutStrip = Strip(16, 4, "two");
    RenderFrameOf(filter);
    EXPECT_EQ(filter->convertedVolume.object(), first);
    EXPECT_EQ(filter->convertedVolume->get_width(), 2);
    filter->Reset();
    RenderFrameOf(filter);
    EXPECT_EQ(filter->convertedVolume->get_width(), 4);
    EXPECT_FALSE(KavelEngine::Object::op_Implicit(first));

    SetLinearColorSpace(true);
    EXPECT_EQ(RenderFrameOf(filter).back(), LookupBlit(1));
}

// No strip or no amount copies and builds nothing.
TEST_F(LookupFilterTest, NoStripOrNoAmountCopies)
{
    auto* filter = Filter<LookupFilter3D>();
    EXPECT_EQ(RenderFrameOf(filter), (Trace{kLookupCopy}));
    filter->LutStrip = Strip(4, 2, "two");
    filter->Amount = 0.0f;
    EXPECT_EQ(RenderFrameOf(filter), (Trace{kLookupCopy}));
    EXPECT_FALSE(filter->convertedVolume);
}

// An invalid strip warns on every frame and draws with the identity table,
// or with the previous table when there is one.
TEST_F(LookupFilterTest, AnInvalidStripWarnsEveryFrameAndKeepsATable)
{
    auto* filter = Filter<LookupFilter3D>();
    filter->LutStrip = Strip(256, 15, "bad");
    log.clear();
    RenderFrameOf(filter);
    RenderFrameOf(filter);
    EXPECT_EQ(log.Count("invalid dimensions"), 2);
    EXPECT_EQ(log.Count("bad"), 2);
    KavelEngine::Texture3D* identity = filter->convertedVolume.object();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->get_width(), 16);
    EXPECT_EQ(srt::StringToUTF8(filter->convertedStripName), "");
    EXPECT_EQ(VolumeEntry(identity, 15 + 16 * 0 + 256 * 15), "255 0 255 255");
    EXPECT_EQ(VolumeEntry(identity, 1 + 16 * 2 + 256 * 3), "17 34 51 255");

    filter->LutStrip = Strip(4, 2, "two");
    RenderFrameOf(filter);
    KavelEngine::Texture3D* two = filter->convertedVolume.object();
    filter->LutStrip = Strip(8, 3, "worse");
    log.clear();
    RenderFrameOf(filter);
    EXPECT_EQ(log.Count("invalid dimensions"), 1);
    EXPECT_EQ(filter->convertedVolume.object(), two);
}

// Without 3D textures Start selects the strip path; with them a missing
// volume shader disables the effect even when the strip shader is there.
TEST_F(LookupFilterTest, StartChoosesThePathAndChecksItsShader)
{
    GetGraphicsCaps().has3DTextures = false;
    auto* strip = Filter<LookupFilter3D>();
    EXPECT_TRUE(strip->useStripPath);
    EXPECT_TRUE(EngineBehaviourOf(strip)->GetEnabled());
    strip->LutStrip = Strip(256, 16, "strip");
    EXPECT_EQ(RenderFrameOf(strip).back(), LookupBlit(0));
    EXPECT_EQ(TheTrace().Blits().back().shader, "Hidden/Test/Strip");

    GetGraphicsCaps().has3DTextures = true;
    Shader* stripShader = MakeEffectShader("Strip", 8);
    log.clear();
    auto* noVolume = AddBehaviour<LookupFilter3D>(
        true, [&](LookupFilter3D& e) { e.StripShader = ScriptWrapperOf<KavelEngine::Shader>(stripShader); });
    RunBehaviours();
    EXPECT_FALSE(noVolume->useStripPath);
    EXPECT_FALSE(EngineBehaviourOf(noVolume)->GetEnabled());
    EXPECT_EQ(log.Count("is missing or not supported"), 1);
}

// The 3D filter has the family's metadata: a camera and its menu path; a
// platform without image effects disables it with the family's warning.
TEST_F(LookupFilterTest, TheFilterRequiresACameraAndChecksImageEffects)
{
    const srt::Class* klass = srt::ClassOf<LookupFilter3D>();
    EXPECT_TRUE(srt::ClassHasAttribute(klass, srt::ClassOf<KavelEngine::RequiredComponentAttribute>()));
    EXPECT_TRUE(srt::ClassHasAttribute(klass, srt::ClassOf<KavelEngine::ComponentMenuPathAttribute>()));
    EXPECT_TRUE(srt::ClassHasAttribute(klass, srt::ClassOf<KavelEngine::HelpLinkAttribute>()));
    GetGraphicsCaps().hasRenderTextures = false;
    log.clear();
    auto* filter = Filter<LookupFilter3D>();
    GetGraphicsCaps().hasRenderTextures = true;
    EXPECT_FALSE(EngineBehaviourOf(filter)->GetEnabled());
    EXPECT_EQ(log.Count("Image effects are not supported"), 1);
}

// 1 x 1 sources, a 1 x 1 strip (N = 1) and a NaN amount draw on both paths.
TEST_F(LookupFilterTest, TinySourcesAndStripsRunBothPaths)
{
    for (bool always : {false, true})
    {
        auto* palette = Filter<LoFiPalette>(always);
        palette->LutStrip = Strip(1, 1, "one");
        EXPECT_EQ(RenderFrameOf(palette, 1, 1).back(),
                  "blit source>destination pass " + std::to_string(always ? 6 : 2) + " 1x1 f0");
        auto* filter = Filter<LookupFilter3D>(always);
        filter->LutStrip = Strip(4, 2, "two");
        filter->Amount = std::nanf("");
        EXPECT_EQ(RenderFrameOf(filter, 1, 1).back(), "blit source>destination pass 0 1x1 f0");
    }
}

// Disabling frees both materials and the table and clears the stored name.
TEST_F(LookupFilterTest, DisablingFreesMaterialsAndTable)
{
    auto* filter = Filter<LookupFilter3D>();
    filter->LutStrip = Strip(4, 2, "two");
    RenderFrameOf(filter);
    filter->AlwaysUseStrip = true;
    RenderFrameOf(filter);
    ASSERT_TRUE(filter->stripMaterial && filter->volumeMaterial && filter->convertedVolume);
    EXPECT_EQ(filter->stripMaterial->get_hideFlags(), static_cast<KavelEngine::HideFlags>(61));
    EngineBehaviourOf(filter)->SetEnabled(false);
    EXPECT_FALSE(filter->stripMaterial || filter->volumeMaterial || filter->convertedVolume);
    EXPECT_EQ(srt::StringToUTF8(filter->convertedStripName), "");
}

// The deprecated filter hands the strip to its shader as it is.
TEST_F(LookupFilterTest, DeprecatedFilterSamplesTheStrip)
{
    KavelEngine::Texture2D* strip = Strip(256, 16, "strip");
    ExpectFrames({
        {"no strip", Effect<LookupFilter>(), {kLookupCopy}},
        {"a strip",
         Effect<LookupFilter>([strip](LookupFilter& e) { e.LutStrip = strip; }),
         {"texture _LookupTex strip", "float _Amount 1", LookupBlit(0)}},
        {"no amount",
         Effect<LookupFilter>(
             [strip](LookupFilter& e)
             {
                 e.LutStrip = strip;
                 e.Amount = 0.0f;
             }),
         {kLookupCopy}},
    });
    SetLinearColorSpace(true);
    auto* filter = AddEffect<LookupFilter>(MakeEffectShader("Lookup", 2));
    filter->LutStrip = strip;
    EXPECT_EQ(RenderFrame(filter).back(), LookupBlit(1));
}

// Named tables load "prefix + member name" when the selector changes;
// a strip given by hand stays while it does not; 0 clears the strip; a
// table missing from the resources copies.
TEST_F(LookupFilterTest, NamedTablesLoadWhenTheSelectorChanges)
{
    KavelEngine::Texture2D* amber = Strip(4, 2, "amber");
    KavelEngine::Texture2D* legacyAmber = Strip(256, 16, "legacy amber");
    resources->m_Container = {
        {"coloureffects/vintage/amber", PPtr<::Object>(reinterpret_cast<::Object*>(amber->m_NativePtr.value))},
        {"coloureffects/vintagelegacy/amber",
         PPtr<::Object>(reinterpret_cast<::Object*>(legacyAmber->m_NativePtr.value))}};

    auto* vintage = Filter<Vintage>();
    vintage->Table = static_cast<VintageFilter>(1);
    EXPECT_EQ(RenderFrameOf(vintage).back(), LookupBlit(0));
    EXPECT_EQ(vintage->LutStrip.object(), amber);
    EXPECT_EQ(vintage->loadedTable, 1);
    KavelEngine::Texture2D* byHand = Strip(16, 4, "by hand");
    vintage->LutStrip = byHand;
    RenderFrameOf(vintage);
    EXPECT_EQ(vintage->LutStrip.object(), byHand);
    vintage->Table = VintageFilter::None;
    EXPECT_EQ(RenderFrameOf(vintage), (Trace{kLookupCopy}));
    EXPECT_EQ(vintage->LutStrip.object(), nullptr);
    vintage->Table = static_cast<VintageFilter>(2);
    EXPECT_EQ(RenderFrameOf(vintage), (Trace{kLookupCopy}));
    // A value outside the enumeration has no table.
    vintage->Table = static_cast<VintageFilter>(99);
    EXPECT_EQ(RenderFrameOf(vintage), (Trace{kLookupCopy}));

    auto* legacy = AddEffect<VintageLegacy>(MakeEffectShader("Legacy", 2));
    legacy->Table = static_cast<VintageFilter>(1);
    EXPECT_EQ(RenderFrame(legacy), (Trace{"texture _LookupTex legacy amber", "float _Amount 1", LookupBlit(0)}));
}

// The palette: strip passes 4 + 2 Pixelated + linear with the pixel height
// in the second parameters; volume passes 2 Pixelated + linear with it in
// w, the table's filter set to point on every frame.
TEST_F(LookupFilterTest, PaletteChoosesItsPasses)
{
    KavelEngine::Texture2D* strip = Strip(4, 2, "palette");
    resources->m_Container = {
        {"coloureffects/lofipalette/mono2", PPtr<::Object>(reinterpret_cast<::Object*>(strip->m_NativePtr.value))}};
    for (bool always : {true, false})
        for (bool pixelated : {true, false})
            for (bool linear : {false, true})
            {
                SCOPED_TRACE(std::to_string(always) + std::to_string(pixelated) + std::to_string(linear));
                SetLinearColorSpace(linear);
                auto* palette = Filter<LoFiPalette>(always);
                palette->Palette = static_cast<LoFiPalettePreset>(1);
                palette->Pixelated = pixelated;
                palette->PixelHeight = 96.0f;
                const int32_t pass = (always ? 4 : 0) + (pixelated ? 2 : 0) + (linear ? 1 : 0);
                const Trace trace = RenderFrameOf(palette);
                if (always)
                    EXPECT_EQ(trace,
                              (Trace{"texture _LookupTex palette", "vector _Params1 " + TraceVector(0.25f, 0.5f, 1, 0),
                                     "vector _Params2 (1, 96, 0, 0)", LookupBlit(pass)}));
                else
                {
                    EXPECT_EQ(trace, (Trace{"texture _LookupTex texture",
                                            "vector _Params " + TraceVector(0.5f, 0.25f, 1, 96), LookupBlit(pass)}));
                    ::Texture3D* table = EngineVolumeOf(palette->convertedVolume.object());
                    EXPECT_EQ(table->GetSettings().m_FilterMode, kTexFilterNearest);
                    table->GetSettings().m_FilterMode = kTexFilterBilinear;
                    RenderFrameOf(palette);
                    EXPECT_EQ(table->GetSettings().m_FilterMode, kTexFilterNearest);
                }
            }
}
} // namespace effects_test
