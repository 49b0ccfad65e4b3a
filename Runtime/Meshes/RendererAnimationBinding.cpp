/*
 * Lets animation curves drive a renderer's material slots, its shader properties and its
 * receive-shadows flag. Each path-based binding works in stages: GenerateBinding turns an
 * attribute path into a 32-bit number, BindValue turns that into the number kept in the bound
 * curve, and the getters and setters decode it on every access. Material slots are written to the
 * renderer's material list, while shader properties go to its property block and leave the
 * materials untouched. The bindings live in globals, created and registered by
 * InitializeAnimationBindings and released by CleanupAnimationBindings.
 */
#include "Runtime/Meshes/RendererAnimationBinding.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/EnlightenInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr char kMaterialsPrefix[] = "m_Materials.Array.data[";
constexpr char kMaterialPropertyPrefix[] = "material.";
// A shader-property attribute packs three fields: the low 28 bits hold the name hash (the property
// id once bound), bits 28-29 the component, bits 30-31 the kind. So a path ending in ".g" has
// component 1 and kind 1, giving a top hex digit of 5, and a plain float gives 8.
constexpr uint32_t kPropertyMask = 0x0FFFFFFFu;
constexpr int32_t kKindVector = 0;
constexpr int32_t kKindColor = 1;
constexpr int32_t kKindFloat = 2;
// Renderers with a realtime lightmap have a dynamic lightmap index up to this.
constexpr uint16_t kLastRealtimeLightmapIndex = 0xFFFD;

// All three stay null when there is no animation module, which makes cleanup a no-op for them.
RendererAnimationBinding* g_MaterialsBinding = nullptr;
RendererMaterialAnimationBinding* g_MaterialPropertyBinding = nullptr;
GenericPropertyBinding* g_ReceiveShadowsBinding = nullptr;
FastPropertyName g_EmissionColor;

Renderer& TargetRenderer(const BoundCurve& bound)
{
    return *static_cast<Renderer*>(bound.targetObject);
}

// Returns -1 for a slot the renderer does not have. The check runs on every access because the
// index comes from the clip, not from this renderer, and Renderer::GetMaterial does no bounds
// check of its own.
int32_t MaterialIndex(const BoundCurve& bound, const Renderer& renderer)
{
    const int32_t index = static_cast<int32_t>(bound.boundAttribute);
    return index >= 0 && index < renderer.GetMaterialCount() ? index : -1;
}

FastPropertyName BoundProperty(uint32_t attribute)
{
    FastPropertyName name;
    name.index = static_cast<int32_t>(attribute & kPropertyMask);
    return name;
}

float GetReceiveShadows(Object& target, const BoundCurve&)
{
    return (static_cast<Renderer&>(target).GetRendererData().flags & kReceiveShadowsFlag) != 0 ? 1.0f : 0.0f;
}

// The flag is a bool carried by a float curve: anything further than 0.001 from zero, negative
// values included, turns it on.
void SetReceiveShadows(Object& target, float value)
{
    uint32_t& flags = static_cast<Renderer&>(target).GetRendererData().flags;
    if (value > 0.001f || value < -0.001f)
        flags |= kReceiveShadowsFlag;
    else
        flags &= ~kReceiveShadowsFlag;
}

// Takes the pointer by reference so that the caller's global is cleared too; a second call then
// returns at once.
template <class T> void Unregister(IAnimation* animation, int32_t type, T*& binding)
{
    if (binding == nullptr)
        return;
    // The registry must not keep pointing at the freed binding.
    if (animation != nullptr)
        animation->UnregisterBinding(type, binding);
    KavelDelete(binding, kMemAnimation);
    binding = nullptr;
}
} // namespace

// --- Material references ----------------------------------------------------------

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer& renderer = TargetRenderer(bound);
    // Animation never grows the material list.
    const int32_t index = MaterialIndex(bound, renderer);
    if (index >= 0)
        renderer.SetMaterial(PPtr<Material>(instanceID), index);
}

// A slot out of range reads as instance ID 0.
int32_t RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const Renderer& renderer = TargetRenderer(bound);
    const int32_t index = MaterialIndex(bound, renderer);
    return index >= 0 ? renderer.GetMaterial(index) : 0;
}

bool RendererAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    if (!pptrCurve || attribute == nullptr ||
        std::strncmp(attribute, kMaterialsPrefix, sizeof(kMaterialsPrefix) - 1) != 0 ||
        std::strchr(attribute, ']') == nullptr)
        return false;
    const char* digits = attribute + sizeof(kMaterialsPrefix) - 1;
    char* end = nullptr;
    // strtol reports overflow through errno but does not reset it on success, so an old error
    // would otherwise reject a good path.
    errno = 0;
    // Parsing stops at the first non-digit, so "m_Materials.Array.data[2]" yields 2, while
    // "data[]" leaves end equal to digits and is refused below. Where long has 64 bits, the
    // INT32_MAX test catches values that set no errno.
    const long index = std::strtol(digits, &end, 10);
    // Paths come from clips: a missing, negative or oversized index would
    // address memory outside the material list.
    if (end == digits || errno != 0 || index < 0 || index > INT32_MAX)
        return false;
    outBinding.attribute = static_cast<uint32_t>(index);
    return true;
}

int32_t RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    bound.boundAttribute = binding.attribute;
    return Material::kClassID;
}

// --- Shader properties ------------------------------------------------------------

bool RendererMaterialAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                       GenericBinding& outBinding) const
{
    if (pptrCurve || attribute == nullptr ||
        std::strncmp(attribute, kMaterialPropertyPrefix, sizeof(kMaterialPropertyPrefix) - 1) != 0)
        return false;
    const char* property = attribute + sizeof(kMaterialPropertyPrefix) - 1;
    const char* dot = std::strchr(property, '.');
    std::string name;
    int32_t kind = kKindFloat;
    int32_t component = 0;
    if (dot == nullptr)
        name = property;
    else
    {
        name.assign(property, dot);
        // Exactly one letter must follow the dot. The empty suffix has to be refused here, since
        // strchr would match a zero character against the terminator of kLetters.
        if (dot[1] == '\0' || dot[2] != '\0')
            return false;
        static constexpr char kLetters[] = "rgbaxyzw";
        const char* letter = std::strchr(kLetters, dot[1]);
        if (letter == nullptr)
            return false;
        // The position gives both fields: 'b' is at 2, so colour component 2; 'z' is at 6, so
        // vector component 6 % 4 = 2.
        const int32_t position = static_cast<int32_t>(letter - kLetters);
        kind = position < 4 ? kKindColor : kKindVector;
        component = position % 4;
    }
    if (name.empty())
        return false;
    // Registered now so that binding can find the name by its hash. Clips
    // are bound at run time, when the name registry exists, so the id is set
    // at once and never queued.
    FastPropertyName registered;
    registered.Init(name.c_str());
    outBinding.attribute = (ComputePropertyNameHash(name.c_str()) & kPropertyMask) |
                           (static_cast<uint32_t>(component) << 28) | (static_cast<uint32_t>(kind) << 30);
    return true;
}

// Swaps the name hash for the property id, so that later accesses need no hash lookup, and carries
// the component and kind bits over unchanged.
int32_t RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    FastPropertyName name;
    FindPropertyIdByNameHash(binding.attribute & kPropertyMask, name);
    bound.boundAttribute = (static_cast<uint32_t>(name.index) & kPropertyMask) | (binding.attribute & ~kPropertyMask);
    return kAnimationValueFloat;
}

// Reads in order of precedence: the property block's override first, then the first non-null
// material that has the property, else 0. Colours and vectors share the vector type in the block,
// so only the float kind is told apart.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    const Renderer& renderer = TargetRenderer(bound);
    const FastPropertyName name = BoundProperty(bound.boundAttribute);
    const int32_t component = static_cast<int32_t>((bound.boundAttribute >> 28) & 3u);
    const int32_t kind = static_cast<int32_t>(bound.boundAttribute >> 30);
    if (const ShaderPropertySheet* sheet = renderer.GetPropertyBlock())
    {
        const int32_t index = sheet->FindPropertyIndex(name, kind == kKindFloat ? kShaderPropertyFloat
                                                                                 : kShaderPropertyVector);
        if (index >= 0)
            return kind == kKindFloat ? sheet->GetFloat(index) : sheet->GetVector(index)[component];
    }
    for (const PPtr<Material>& reference : renderer.GetMaterialArray())
    {
        Material* material = reference.Dereference();
        if (material == nullptr || !material->HasProperty(name))
            continue;
        return kind == kKindFloat ? material->GetFloat(name) : material->GetColor(name)[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer& renderer = TargetRenderer(bound);
    const FastPropertyName name = BoundProperty(bound.boundAttribute);
    const int32_t component = static_cast<int32_t>((bound.boundAttribute >> 28) & 3u);
    const int32_t kind = static_cast<int32_t>(bound.boundAttribute >> 30);
    // The block may be shared with render nodes in flight, so the write needs a sheet that nobody
    // else holds.
    ShaderPropertySheet& sheet = renderer.GetPropertyBlockForWriting();
    if (kind == kKindFloat)
        sheet.SetFloat(name, 0, value);
    else
        sheet.SetVectorComponent(name, component, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0, value);
    // Must follow the write, so that the hash covers the new value.
    sheet.ComputeHash();

    // Realtime GI follows the emissive colour once per colour: after its
    // third component.
    if (kind == kKindFloat || component != 2 || name != g_EmissionColor ||
        renderer.GetRendererData().dynamicLightmapIndex > kLastRealtimeLightmapIndex)
        return;
    IEnlighten* enlighten = GetIEnlighten();
    int32_t count = 0;
    // Reads the whole colour back from the sheet, because this call received only one component.
    const void* stored = sheet.FindValue(kShaderPropertyVector, name, count);
    if (enlighten == nullptr || stored == nullptr)
        return;
    ColorRGBA color;
    std::memcpy(&color, stored, sizeof(color));
    enlighten->UpdateRendererEmission(renderer, color);
}

// --- Registration -----------------------------------------------------------------

void Renderer::InitializeAnimationBindings()
{
    // Set before the module check, so the name is ready even when no bindings are made.
    g_EmissionColor.Init("_EmissionColor");
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    g_MaterialsBinding = KavelNew<RendererAnimationBinding>(kMemAnimation);
    g_MaterialPropertyBinding = KavelNew<RendererMaterialAnimationBinding>(kMemAnimation);
    g_ReceiveShadowsBinding = KavelNew<GenericPropertyBinding>(kMemAnimation);
    if (g_MaterialsBinding != nullptr)
        animation->RegisterBinding(kClassID, kRendererMaterialsBindingType, g_MaterialsBinding);
    if (g_MaterialPropertyBinding != nullptr)
        animation->RegisterBinding(kClassID, kRendererMaterialPropertyBindingType, g_MaterialPropertyBinding);
    if (g_ReceiveShadowsBinding != nullptr)
    {
        // The property gets its accessors before the binding is handed to the animation module.
        g_ReceiveShadowsBinding->Register("m_ReceiveShadows", kAnimationValueBool, &GetReceiveShadows,
                                          &SetReceiveShadows);
        animation->RegisterBinding(kClassID, kRendererReceiveShadowsBindingType, g_ReceiveShadowsBinding);
    }
}

// Works without an animation module too: unregistering is skipped, but the bindings are still
// freed, as they belong to this code and not to the registry.
void Renderer::CleanupAnimationBindings()
{
    IAnimation* animation = GetIAnimation();
    Unregister(animation, kRendererMaterialsBindingType, g_MaterialsBinding);
    Unregister(animation, kRendererMaterialPropertyBindingType, g_MaterialPropertyBinding);
    Unregister(animation, kRendererReceiveShadowsBindingType, g_ReceiveShadowsBinding);
}
