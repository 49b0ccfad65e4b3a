#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"

namespace kvfx
{
using KavelEngine::Texture2D;
using KavelEngine::Texture3D;

// Named tables; 0 is no table.
enum class VintageFilter : int32_t
{
    None = 0,
};
inline constexpr int32_t kVintageFilterCount = 28;
enum class LoFiPalettePreset : int32_t
{
    None = 0,
};
inline constexpr int32_t kLoFiPaletteCount = 33;
// The member names, by value; the resource of a table is its prefix and name.
extern const char* const kVintageFilterNames[kVintageFilterCount];
extern const char* const kLoFiPaletteNames[kLoFiPaletteCount];
inline constexpr char kVintagePrefix[] = "ColourEffects/Vintage/";
inline constexpr char kVintageLegacyPrefix[] = "ColourEffects/VintageLegacy/";
inline constexpr char kLoFiPalettePrefix[] = "ColourEffects/LoFiPalette/";

// Recolours through a lookup strip: N tiles of N x N side by side, blue by
// tile, red by column, green by row from the top. With 3D textures the strip
// is converted once into an N x N x N table.
struct LookupFilter3D : KavelEngine::MonoBehaviour
{
    KV_CLASS(LookupFilter3D);

    Ref<Texture2D> LutStrip;
    float Amount;
    bool AlwaysUseStrip;
    Ref<Texture3D> convertedVolume;
    srt::String* convertedStripName;
    bool useStripPath;
    Ref<Shader> StripShader;
    Ref<Shader> VolumeShader;
    Ref<Material> stripMaterial;
    Ref<Material> volumeMaterial;

    void ctor();
    Material* GetMaterial();
    void Start();
    void OnDisable();
    void Reset();
    void BuildIdentityTable();
    static bool IsStripShapeValid(Texture2D* strip);
    void ConvertStripToVolume();
    void Apply(Texture* source, RenderTexture* destination);
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
    void RenderWithStrip_impl(RenderTexture* source, RenderTexture* destination);
    void RenderWithVolume_impl(RenderTexture* source, RenderTexture* destination);
    KV_VIRTUAL(void, OnRenderImage, (RenderTexture * source, RenderTexture* destination), (source, destination));
    KV_VIRTUAL(void, RenderWithStrip, (RenderTexture * source, RenderTexture* destination), (source, destination));
    KV_VIRTUAL(void, RenderWithVolume, (RenderTexture * source, RenderTexture* destination), (source, destination));

protected:
    // Steps 1 and 2 of the volume path: the table of the strip, converted
    // when the strip's name changed, else the identity table.
    void PrepareVolume();
    // One blit through the strip or the table, the pixel height beside the
    // amount.
    void DrawWithStrip(RenderTexture* source, RenderTexture* destination, float pixelHeight, int32_t pass);
    void DrawWithVolume(RenderTexture* source, RenderTexture* destination, float pixelHeight, int32_t pass);
};

// The deprecated filter: its shader samples the strip itself.
struct LookupFilter : ColorEffectBase
{
    KV_CLASS(LookupFilter);
    Ref<Texture2D> LutStrip;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct VintageLegacy : LookupFilter
{
    KV_CLASS(VintageLegacy);
    VintageFilter Table;
    int32_t loadedTable;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Vintage : LookupFilter3D
{
    KV_CLASS(Vintage);
    VintageFilter Table;
    int32_t loadedTable;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct LoFiPalette : LookupFilter3D
{
    KV_CLASS(LoFiPalette);
    LoFiPalettePreset Palette;
    bool Pixelated;
    float PixelHeight;
    int32_t loadedPalette;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
    void RenderWithStrip_impl(RenderTexture* source, RenderTexture* destination);
    void RenderWithVolume_impl(RenderTexture* source, RenderTexture* destination);
};

void RegisterLookupFilterTypes(srt::ImageBuilder& image);
} // namespace kvfx
