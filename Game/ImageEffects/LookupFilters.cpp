/*
 * Recolours the frame through lookup tables stored as flat strip textures. LookupFilter3D either
 * samples the strip directly or converts it to a cached 3D texture, depending on device support
 * and AlwaysUseStrip; LookupFilter is a simpler strip-only effect built on ColorEffectBase. The
 * named-table classes first load a strip into the inherited LutStrip when their selector changes,
 * then hand over to the base class's rendering. LoFiPalette also overrides the two drawing steps
 * to add pixelation.
 */
#include "Game/ImageEffects/LookupFilters.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <cmath>
#include <string>

namespace kvfx
{
// The position of a name is its enumerator's value, and the name is also the last part of the
// resource path, so order and spelling both matter. Too few entries would leave null pointers at
// the end, which the loader and the enum registration would read.
const char* const kVintageFilterNames[kVintageFilterCount] = {
    "None",  "Amber", "Ash",   "Autumn", "Bronze", "Cinder", "Coffee", "Copper", "Dawn", "Dusk",
    "Ember", "Faded", "Fog",   "Harbor", "Honey",  "Ivory",  "Linen",  "Meadow", "Moss", "Parchment",
    "Rust",  "Sand",  "Sepia", "Slate",  "Smoke",  "Straw",  "Tide",   "Velvet"};
const char* const kLoFiPaletteNames[kLoFiPaletteCount] = {
    "None",    "Mono2",   "Mono4",   "Gray4",   "Gray8",   "Green4", "Amber4",  "Cyan4",   "Red4",
    "Blue4",   "Warm8",   "Cool8",   "Pastel8", "Earth8",  "Neon8",  "Sunset8", "Ocean8",  "Forest8",
    "Desert8", "Ice8",    "Fire8",   "Candy8",  "Night8",  "Rust8",  "Plum8",   "Steel16", "Dusk16",
    "Dawn16",  "Muted16", "Vivid16", "Retro16", "Print16", "Full64"};

namespace
{
constexpr char kStripTip[] = "The lookup texture to apply. Read the documentation to learn how to create one.";
constexpr char kLookupBlendTip[] = "Blending factor.";
// BuildIdentityTable divides by 15, one less than this size, so the two must change together for
// the last entry to stay at 1.0.
constexpr int32_t kIdentitySize = 16;

// Passes are laid out in pairs, with the linear colour space variant directly after the other one.
// Callers add this result to the first pass of a pair.
int32_t LinearPass()
{
    return EffectUtils::IsLinear() ? 1 : 0;
}

// Creates the material on first use and keeps it in the caller's field. The shader matters only at
// that moment; while the field is filled, a different shader argument has no effect.
Material* MaterialOf(Ref<Material>& material, Shader* shader)
{
    if (material == nullptr)
    {
        auto* made = kvapi::NewObject<Material>();
        made->ctor(shader);
        made->set_hideFlags(static_cast<KavelEngine::HideFlags>(kEffectHideFlags));
        material = made;
    }
    return material.object();
}

// The test before the destroy lets callers pass fields that were never filled.
void DestroyAlive(KavelEngine::Object* object)
{
    if (KavelEngine::Object::op_Implicit(object))
        KavelEngine::Object::DestroyImmediate(object);
}

// A table's strip is loaded only when the selector changes; a value outside
// the enumeration has no resource.
void LoadNamedTable(int32_t selector, int32_t& loaded, Ref<Texture2D>& strip, const char* prefix,
                    const char* const* names, int32_t count)
{
    // Both the selector and the remembered value start at 0, so a strip assigned by hand is left
    // alone until the selector first changes.
    if (selector == loaded)
        return;
    // Recorded before loading, so a resource that cannot be found is not searched for again on
    // each frame.
    loaded = selector;
    // The range test also guards the index into names below. A null strip makes the render methods
    // copy the frame unchanged.
    if (selector == 0 || selector < 0 || selector >= count)
    {
        strip = nullptr;
        return;
    }
    // For the Vintage class, selector 1 gives its prefix followed by "Amber".
    const std::string path = std::string(prefix) + names[selector];
    strip = KavelEngine::Resources::Load<Texture2D>(srt::StringNew(path.c_str()));
}

// Makes an unfilled cube without mipmaps. The caller sets the pixels, calls Apply to upload them,
// and destroys the volume later.
Texture3D* NewVolume(int32_t size)
{
    auto* volume = kvapi::NewObject<Texture3D>();
    volume->ctor(size, size, size, KavelEngine::TextureFormat::ARGB32, false);
    volume->set_hideFlags(static_cast<KavelEngine::HideFlags>(kEffectHideFlags));
    return volume;
}
} // namespace

void LookupFilter3D::ctor()
{
    KavelEngine::MonoBehaviour::ctor();
    LutStrip = nullptr;
    Amount = 1.0f;
    AlwaysUseStrip = false;
    convertedVolume = nullptr;
    convertedStripName = nullptr;
    useStripPath = false;
    StripShader = nullptr;
    VolumeShader = nullptr;
    stripMaterial = nullptr;
    volumeMaterial = nullptr;
}

// The two materials are kept apart so that AlwaysUseStrip can be toggled while running. This
// condition must match the one in OnRenderImage_impl, because each drawing path sets parameters
// for its own shader.
Material* LookupFilter3D::GetMaterial()
{
    if (useStripPath || AlwaysUseStrip)
        return MaterialOf(stripMaterial, StripShader.object());
    return MaterialOf(volumeMaterial, VolumeShader.object());
}

void LookupFilter3D::Start()
{
    if (DisableWithoutImageEffects(this))
        return;
    // Decided once here; the render path only reads the flag afterwards.
    if (!KavelEngine::SystemInfo::get_supports3DTextures())
        useStripPath = true;
    // A missing volume shader does not fall back to the strip.
    Shader* shader = useStripPath ? StripShader.object() : VolumeShader.object();
    if (shader == nullptr || !shader->get_isSupported())
        DisableForShader(this);
}

void LookupFilter3D::OnDisable()
{
    DestroyAlive(stripMaterial.object());
    DestroyAlive(volumeMaterial.object());
    DestroyAlive(convertedVolume.object());
    // The name describes the volume just destroyed. If it were kept, PrepareVolume would take the
    // strip as already converted and skip the work.
    convertedStripName = srt::StringNew("");
}

void LookupFilter3D::Reset()
{
    convertedStripName = srt::StringNew("");
}

// Fills a table in which each entry's colour equals its own position, so grading through it
// changes nothing. Red varies fastest, then green, then blue: entry (1, 2, 3) is at 1 + 32 + 768 =
// 801 and holds (1/15, 2/15, 3/15).
void LookupFilter3D::BuildIdentityTable()
{
    constexpr int32_t n = kIdentitySize;
    auto* colours = kvapi::NewArray<Color>(n * n * n);
    for (int32_t b = 0; b < n; ++b)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t r = 0; r < n; ++r)
                colours->data()[r + n * g + n * n * b] = MakeColor(
                    static_cast<float>(r) / 15.0f, static_cast<float>(g) / 15.0f, static_cast<float>(b) / 15.0f, 1.0f);
    DestroyAlive(convertedVolume.object());
    Texture3D* volume = NewVolume(n);
    volume->SetPixels(colours);
    volume->Apply();
    convertedVolume = volume;
    convertedStripName = srt::StringNew("");
}

// A strip holds N tiles of N by N side by side, so a 256 by 16 texture is the usual shape for N =
// 16. Rounding down also accepts 260 by 16. Either way N * N never exceeds the width, which keeps
// the column index in ConvertStripToVolume inside its row.
bool LookupFilter3D::IsStripShapeValid(Texture2D* strip)
{
    if (!KavelEngine::Object::op_Implicit(strip))
        return false;
    const int32_t width = strip->get_width();
    return strip->get_height() == static_cast<int32_t>(std::floor(std::sqrt(static_cast<float>(width))));
}

// Rebuilds the volume from the current strip. On an invalid shape it logs a warning and returns
// with the previous volume and name untouched, so PrepareVolume may still find an older table to
// use.
void LookupFilter3D::ConvertStripToVolume()
{
    Texture2D* strip = LutStrip.object();
    if (!IsStripShapeValid(strip))
    {
        // The name is read only from an existing texture, since the shape test also fails for a
        // missing one.
        const std::string name = KavelEngine::Object::op_Implicit(strip) ? srt::StringToUTF8(strip->get_name()) : "";
        KavelEngine::Debug::LogWarning(
            srt::StringNew(("The lookup texture " + name +
                            " has invalid dimensions: its height must be the square root of its width.")
                               .c_str()),
            this);
        return;
    }
    convertedStripName = strip->get_name();
    const int32_t n = strip->get_height();
    // Rows are indexed by the texture's own width, so that a strip wider
    // than N * N still reads its tiles from the left.
    const int32_t width = strip->get_width();
    srt::Array<Color>* texels = strip->GetPixels();
    auto* table = kvapi::NewArray<Color>(n * n * n);
    for (int32_t b = 0; b < n; ++b)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t r = 0; r < n; ++r)
                table->data()[r + n * g + n * n * b] = texels->data()[(n - 1 - g) * width + b * n + r];
    DestroyAlive(convertedVolume.object());
    Texture3D* volume = NewVolume(n);
    // Keeps lookups at the edge of the cube from blending with the opposite face.
    volume->set_wrapMode(KavelEngine::TextureWrapMode::Clamp);
    volume->SetPixels(table);
    volume->Apply();
    convertedVolume = volume;
}

// Lets a texture be graded outside the camera's own rendering. The callback captures nothing and
// gets the component as an untyped pointer; it calls the virtual OnRenderImage, so subclasses load
// their named table here too.
void LookupFilter3D::Apply(Texture* source, RenderTexture* destination)
{
    ApplyToTexture(
        source, destination,
        [](void* effect, RenderTexture* s, RenderTexture* d)
        { static_cast<LookupFilter3D*>(effect)->OnRenderImage(s, d); },
        this);
}

void LookupFilter3D::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // The drawing methods below use the strip without checking it, so this early exit has to stay
    // ahead of them.
    if (LutStrip == nullptr || Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    if (useStripPath || AlwaysUseStrip)
        RenderWithStrip(source, destination);
    else
        RenderWithVolume(source, destination);
}

void LookupFilter3D::RenderWithStrip_impl(RenderTexture* source, RenderTexture* destination)
{
    DrawWithStrip(source, destination, 0.0f, LinearPass());
}

// Shared by the base class and LoFiPalette, which differ only in pixelHeight and pass. For a 256
// by 16 strip, Params1 is (1/256, 1/16, 15): the size of one texel on each axis and the index of
// the last tile.
void LookupFilter3D::DrawWithStrip(RenderTexture* source, RenderTexture* destination, float pixelHeight, int32_t pass)
{
    Material* material = GetMaterial();
    Texture2D* strip = LutStrip.object();
    const float width = static_cast<float>(strip->get_width());
    material->SetTexture(srt::StringNew(props::kLookupTex), strip);
    material->SetVector(
        srt::StringNew(props::kParams1),
        MakeVector(1.0f / width, 1.0f / static_cast<float>(strip->get_height()), std::sqrt(width) - 1.0f, 0.0f));
    material->SetVector(srt::StringNew(props::kParams2), MakeVector(Amount, pixelHeight, 0.0f, 0.0f));
    KavelEngine::Graphics::Blit(source, destination, material, pass);
}

// Makes sure convertedVolume is filled before DrawWithVolume reads it. The strip's name serves as
// the cache key, so conversion runs only when it differs from the last one converted. If there is
// still no volume after that, the identity table stands in and colours pass through.
void LookupFilter3D::PrepareVolume()
{
    Texture2D* strip = LutStrip.object();
    if (!srt::StringEquals(strip->get_name(), convertedStripName))
        ConvertStripToVolume();
    if (convertedVolume == nullptr)
        BuildIdentityTable();
}

void LookupFilter3D::RenderWithVolume_impl(RenderTexture* source, RenderTexture* destination)
{
    PrepareVolume();
    DrawWithVolume(source, destination, 0.0f, LinearPass());
}

// Call PrepareVolume first, as the volume is read without a check.
void LookupFilter3D::DrawWithVolume(RenderTexture* source, RenderTexture* destination, float pixelHeight, int32_t pass)
{
    const float n = static_cast<float>(convertedVolume->get_width());
    Material* material = GetMaterial();
    material->SetTexture(srt::StringNew(props::kLookupTex), convertedVolume.object());
    // The first two values scale and shift a colour so that 0 and 1 fall on the centres of the
    // outer texels. With N = 16 they are 0.9375 and 0.03125, which sends 0 to 0.03125 and 1 to
    // 0.96875.
    material->SetVector(srt::StringNew(props::kParams),
                        MakeVector((n - 1.0f) / n, 1.0f / (2.0f * n), Amount, pixelHeight));
    KavelEngine::Graphics::Blit(source, destination, material, pass);
}

void LookupFilter::ctor()
{
    ColorEffectBase::ctor();
    LutStrip = nullptr;
    Amount = 1.0f;
}
// Samples the strip directly on each frame, with no conversion or cached copy. It makes the same
// early exit as the 3D filter when there is no strip or no effect to blend in.
void LookupFilter::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (LutStrip == nullptr || Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetTexture(props::kLookupTex, LutStrip.object());
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, LinearPass());
}

void VintageLegacy::ctor()
{
    LookupFilter::ctor();
    Table = VintageFilter::None;
    loadedTable = 0;
}
void VintageLegacy::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Has to run before the base rendering, which decides from LutStrip whether there is anything
    // to draw.
    LoadNamedTable(static_cast<int32_t>(Table), loadedTable, LutStrip, kVintageLegacyPrefix, kVintageFilterNames,
                   kVintageFilterCount);
    // The base body is named explicitly with its suffix; calling the virtual OnRenderImage here
    // would come straight back to this override.
    LookupFilter::OnRenderImage_impl(source, destination);
}

void Vintage::ctor()
{
    LookupFilter3D::ctor();
    Table = VintageFilter::None;
    loadedTable = 0;
}
void Vintage::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    LoadNamedTable(static_cast<int32_t>(Table), loadedTable, LutStrip, kVintagePrefix, kVintageFilterNames,
                   kVintageFilterCount);
    LookupFilter3D::OnRenderImage_impl(source, destination);
}

void LoFiPalette::ctor()
{
    LookupFilter3D::ctor();
    Palette = LoFiPalettePreset::None;
    Pixelated = true;
    PixelHeight = 128.0f;
    loadedPalette = 0;
}
// Only the table loading happens here. The base method then picks the path and calls the virtual
// RenderWithStrip or RenderWithVolume, which lead to the overrides below.
void LoFiPalette::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    LoadNamedTable(static_cast<int32_t>(Palette), loadedPalette, LutStrip, kLoFiPalettePrefix, kLoFiPaletteNames,
                   kLoFiPaletteCount);
    LookupFilter3D::OnRenderImage_impl(source, destination);
}
void LoFiPalette::RenderWithStrip_impl(RenderTexture* source, RenderTexture* destination)
{
    // The palette's strip passes start at 4, with 2 added for pixelation and 1 for linear colour
    // space, so both together give pass 7. The volume version below uses the same layout starting
    // at 0, which makes the same case pass 3.
    DrawWithStrip(source, destination, PixelHeight, 4 + (Pixelated ? 2 : 0) + LinearPass());
}
void LoFiPalette::RenderWithVolume_impl(RenderTexture* source, RenderTexture* destination)
{
    PrepareVolume();
    // Point sampling returns exact palette entries instead of blends between neighbours. It is set
    // after PrepareVolume because that call may have replaced the volume with a new one.
    convertedVolume->set_filterMode(KavelEngine::FilterMode::Point);
    DrawWithVolume(source, destination, PixelHeight, (Pixelated ? 2 : 0) + LinearPass());
}

void LookupFilter3D::RegisterClass(srt::ClassBuilder<LookupFilter3D>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // This class extends MonoBehaviour rather than ColorEffectBase, so it declares its need for a
    // camera itself.
    c.attribute<KavelEngine::RequiredComponentAttribute>(
        kvapi::AttributeFactory<KavelEngine::RequiredComponentAttribute>(srt::ClassOf<KavelEngine::Camera>()));
    AddEffectMenu(c, "Color Correction/Lookup Filter 3D", "lookup-filter-3d");
    Tip(c.field<&LookupFilter3D::LutStrip>("LutStrip"), kStripTip);
    Tip(Slider(c.field<&LookupFilter3D::Amount>("Amount"), 0, 1), kLookupBlendTip);
    Tip(c.field<&LookupFilter3D::AlwaysUseStrip>("AlwaysUseStrip"),
        "The effect will automatically detect the correct shader to use for the device but you can force it to only "
        "use the compatibility shader.");
    // The cached volume, its name and the materials are working state rebuilt on demand, so they
    // are kept out of serialization.
    c.field<&LookupFilter3D::convertedVolume>("convertedVolume", srt::Private | srt::NotSerialized);
    c.field<&LookupFilter3D::convertedStripName>("convertedStripName", srt::Private | srt::NotSerialized);
    c.field<&LookupFilter3D::useStripPath>("useStripPath", srt::Private | srt::NotSerialized);
    c.field<&LookupFilter3D::StripShader>("StripShader");
    c.field<&LookupFilter3D::VolumeShader>("VolumeShader");
    c.field<&LookupFilter3D::stripMaterial>("stripMaterial", srt::Private | srt::NotSerialized);
    c.field<&LookupFilter3D::volumeMaterial>("volumeMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&LookupFilter3D::ctor>();
    c.method<&LookupFilter3D::GetMaterial>("GetMaterial");
    c.method<&LookupFilter3D::Start>("Start");
    c.method<&LookupFilter3D::OnDisable>("OnDisable");
    c.method<&LookupFilter3D::Reset>("Reset");
    c.method<&LookupFilter3D::BuildIdentityTable>("BuildIdentityTable");
    c.method<&LookupFilter3D::IsStripShapeValid>("IsStripShapeValid");
    c.method<&LookupFilter3D::ConvertStripToVolume>("ConvertStripToVolume");
    c.method<&LookupFilter3D::Apply>("Apply");
    // These three names are the points that subclasses override by registering the same name
    // again. Vintage replaces only the first, while LoFiPalette replaces all three.
    c.virtual_method<&LookupFilter3D::OnRenderImage_impl>("OnRenderImage");
    c.virtual_method<&LookupFilter3D::RenderWithStrip_impl>("RenderWithStrip");
    c.virtual_method<&LookupFilter3D::RenderWithVolume_impl>("RenderWithVolume");
}

void LookupFilter::RegisterClass(srt::ClassBuilder<LookupFilter>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Lookup Filter (Deprecated)", "lookup-filter");
    Tip(c.field<&LookupFilter::LutStrip>("LutStrip"), kStripTip);
    Tip(Slider(c.field<&LookupFilter::Amount>("Amount"), 0, 1), kLookupBlendTip);
    c.constructor<&LookupFilter::ctor>();
    c.virtual_method<&LookupFilter::OnRenderImage_impl>("OnRenderImage");
}

void VintageLegacy::RegisterClass(srt::ClassBuilder<VintageLegacy>& c)
{
    c.extends<LookupFilter>();
    AddEffectMenu(c, "Color Correction/Vintage (Deprecated)", "vintage-deprecated");
    c.field<&VintageLegacy::Table>("Table");
    // Not serialized, so the remembered selector is not saved alongside Table.
    c.field<&VintageLegacy::loadedTable>("loadedTable", srt::Private | srt::NotSerialized);
    c.constructor<&VintageLegacy::ctor>();
    c.virtual_method<&VintageLegacy::OnRenderImage_impl>("OnRenderImage");
}

void Vintage::RegisterClass(srt::ClassBuilder<Vintage>& c)
{
    c.extends<LookupFilter3D>();
    AddEffectMenu(c, "Color Correction/Vintage", "vintage");
    c.field<&Vintage::Table>("Table");
    c.field<&Vintage::loadedTable>("loadedTable", srt::Private | srt::NotSerialized);
    c.constructor<&Vintage::ctor>();
    c.virtual_method<&Vintage::OnRenderImage_impl>("OnRenderImage");
}

void LoFiPalette::RegisterClass(srt::ClassBuilder<LoFiPalette>& c)
{
    c.extends<LookupFilter3D>();
    AddEffectMenu(c, "Artistic Effects/LoFi Palette", "lofi-palette");
    c.field<&LoFiPalette::Palette>("Palette");
    Tip(c.field<&LoFiPalette::Pixelated>("Pixelated"), "Pixelize the display.");
    Tip(c.field<&LoFiPalette::PixelHeight>("PixelHeight"), "The display height in pixels.");
    c.field<&LoFiPalette::loadedPalette>("loadedPalette", srt::Private | srt::NotSerialized);
    c.constructor<&LoFiPalette::ctor>();
    c.virtual_method<&LoFiPalette::OnRenderImage_impl>("OnRenderImage");
    c.virtual_method<&LoFiPalette::RenderWithStrip_impl>("RenderWithStrip");
    c.virtual_method<&LoFiPalette::RenderWithVolume_impl>("RenderWithVolume");
}

// Enumerator names come from the same arrays that build the resource paths, so an entry added to
// an array and its count shows up in both places. The classes are then added with each base ahead
// of the classes that extend it.
void RegisterLookupFilterTypes(srt::ImageBuilder& image)
{
    image.add_enum<VintageFilter>("ColorEffects", "VintageFilter",
                                  [](srt::EnumBuilder<VintageFilter>& e)
                                  {
                                      for (int32_t i = 0; i < kVintageFilterCount; ++i)
                                          e.value(kVintageFilterNames[i], static_cast<VintageFilter>(i));
                                  });
    image.add_enum<LoFiPalettePreset>("ColorEffects", "LoFiPalettePreset",
                                      [](srt::EnumBuilder<LoFiPalettePreset>& e)
                                      {
                                          for (int32_t i = 0; i < kLoFiPaletteCount; ++i)
                                              e.value(kLoFiPaletteNames[i], static_cast<LoFiPalettePreset>(i));
                                      });
    image.add<LookupFilter3D>("ColorEffects", "LookupFilter3D");
    image.add<LookupFilter>("ColorEffects", "LookupFilter");
    image.add<VintageLegacy>("ColorEffects", "VintageLegacy");
    image.add<Vintage>("ColorEffects", "Vintage");
    image.add<LoFiPalette>("ColorEffects", "LoFiPalette");
}
} // namespace kvfx
