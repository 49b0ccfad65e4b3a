/*
 * Keeps a material's property values by name and moves them between the stream and a runtime
 * sheet. Transfer writes the maps as arrays sorted by name text, and on reading turns the text
 * back into ids. AddNewShaderProperties fills gaps in the maps from a shader's sheet, and
 * AssignDefinedPropertiesTo writes the maps over a sheet. Neither AddNewShaderProperties nor
 * AddMissingFrom replaces a value that is already saved.
 */
#include "Runtime/Shaders/KavelPropertySheet.h"

#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A property name as stored: its text, turned back into an id when read.
struct StoredPropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }

    std::string name;
};

// One saved map as stored: a "map" of (name, value) pairs in stream order.
template <class V> struct StoredPropertyMap
{
    std::vector<std::pair<StoredPropertyName, V>> items;
};
} // namespace

// Gives the array transfer code its element access, so that the pairs go out in the order of the
// vector and not in the key order of a std::map.
template <class V> struct ContainerTraits<StoredPropertyMap<V>>
{
    using Element = std::pair<StoredPropertyName, V>;
    static Element* Data(StoredPropertyMap<V>& c) { return c.items.data(); }
    static size_t Size(const StoredPropertyMap<V>& c) { return c.items.size(); }
    static void Resize(StoredPropertyMap<V>& c, size_t n) { c.items.resize(n); }
};

// Transferred like an array; only the type name differs.
template <class V> struct SerializeTraits<StoredPropertyMap<V>> : ArraySerializeTraits<StoredPropertyMap<V>>
{
    static const char* GetTypeString() { return CommonString::map; }
};

namespace
{
template <class V>
void SortByNameText(const std::map<FastPropertyName, V>& map, std::vector<std::pair<FastPropertyName, V>>& out)
{
    out.assign(map.begin(), map.end());
    // The map is ordered by FastPropertyName, which need not follow the text, hence the second
    // sort. strcmp compares bytes, so "_Zoom" comes before "_alpha": Z is 90 and a is 97.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.GetName(), b.first.GetName()) < 0; });
}

// Written sorted by name text; read with the first of equal names kept.
template <class TransferFunction, class V>
void TransferPropertyMap(TransferFunction& transfer, std::map<FastPropertyName, V>& map, const char* name)
{
    StoredPropertyMap<V> stored;
    std::vector<std::pair<FastPropertyName, V>> sorted;
    if constexpr (!TransferFunction::IsReading())
    {
        SortByNameText(map, sorted);
        stored.items.reserve(sorted.size());
        for (const auto& [id, value] : sorted)
            stored.items.push_back({StoredPropertyName{id.GetName()}, value});
    }
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
    {
        // Old entries are dropped, so an empty stored map leaves this one empty too. emplace
        // ignores a name already present: _Cutoff read as 0.5 and then as 0.2 stays 0.5.
        map.clear();
        for (const auto& [storedName, value] : stored.items)
        {
            FastPropertyName id;
            id.Init(storedName.name.c_str());
            map.emplace(id, value);
        }
    }
    else if constexpr (TransferFunction::IsRemapping())
    {
        if (!transfer.IsWritingBack())
            return;
        // Position i is the same entry in both vectors, because stored was filled from sorted.
        // Taking the id from sorted avoids turning the text back into one; only the values are
        // copied back.
        for (size_t i = 0; i < sorted.size(); ++i)
            map[sorted[i].first] = stored.items[i].second;
    }
}

Vector4f SavedColorToVector(const ColorRGBA& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}
} // namespace

// The calls set the transfer order to texture, scale, offset, which is not the order the members
// are declared in.
template <class TransferFunction> void KavelTexEnv::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Texture);
    TRANSFER(m_Scale);
    TRANSFER(m_Offset);
}

template <class TransferFunction> void KavelPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferPropertyMap(transfer, m_TexEnvs, "m_TexEnvs");
    TransferPropertyMap(transfer, m_Floats, "m_Floats");
    TransferPropertyMap(transfer, m_Colors, "m_Colors");
}

KAVEL_INSTANTIATE_TRANSFER(KavelTexEnv)
KAVEL_INSTANTIATE_TRANSFER(KavelPropertySheet)

void KavelPropertySheet::AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const
{
    // The type is part of the lookup: a float saved under a name the sheet holds as a vector is
    // passed over. It stays in the map and applies again once a sheet has that name as a float.
    for (const auto& [name, value] : m_Floats)
        if (sheet.FindPropertyIndex(name, kShaderPropertyFloat) >= 0)
            sheet.SetFloat(name, 0, value);
    for (const auto& [name, colour] : m_Colors)
        if (sheet.FindPropertyIndex(name, kShaderPropertyVector) >= 0)
            sheet.SetVector(name, SavedColorToVector(colour), 0);
    for (const auto& [name, env] : m_TexEnvs)
        if (sheet.FindPropertyIndex(name, kShaderPropertyTexture) >= 0)
            sheet.SetTextureWithScaleOffset(name, env.m_Texture.Dereference(), env.m_Scale, env.m_Offset);
}

bool KavelPropertySheet::AddNewShaderProperties(const ShaderPropertySheet& sheet)
{
    bool added = false;
    const int32_t* starts = sheet.GetTypeStarts();
    const FastPropertyName* names = sheet.GetNames();
    const uint32_t* descs = sheet.GetDescs();
    // The start of the next type ends the range: floats starting at 0 and vectors at 3 give floats
    // 0 to 2. try_emplace leaves a saved value alone and reports true only for a new entry.
    for (int32_t i = starts[kShaderPropertyFloat]; i < starts[kShaderPropertyFloat + 1]; ++i)
        added |= m_Floats.try_emplace(names[i], sheet.GetFloat(i)).second;
    for (int32_t i = starts[kShaderPropertyVector]; i < starts[kShaderPropertyVector + 1]; ++i)
    {
        // Vectors with the companion bit are not saved as colours; a texture's scale and offset
        // are saved with the texture below.
        if ((descs[i] & kShaderPropCompanionBit) != 0 || m_Colors.count(names[i]) != 0)
            continue;
        const Vector4f v = sheet.GetVector(i);
        m_Colors.emplace(names[i], ColorRGBA(v.x, v.y, v.z, v.w));
        added = true;
    }
    for (int32_t i = starts[kShaderPropertyTexture]; i < starts[kShaderPropertyTexture + 1]; ++i)
    {
        if (m_TexEnvs.count(names[i]) != 0)
            continue;
        const TexturePropertyValue& entry =
            sheet.GetTextureEntryAt(static_cast<int32_t>(descs[i] & kShaderPropOffsetMask));
        Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
        // The index counts from the first vector: with vectors starting at 3, an index of 2 means
        // descriptor 5. A negative index, or one past the last vector, keeps scale 1 and offset 0.
        const int32_t companion = starts[kShaderPropertyVector] + entry.scaleOffsetIndex;
        if (entry.scaleOffsetIndex >= 0 && companion < starts[kShaderPropertyVector + 1])
            scaleOffset = sheet.GetValueAt<Vector4f>(static_cast<int32_t>(descs[companion] & kShaderPropOffsetMask));
        // Only scale and offset are taken from the sheet; m_Texture keeps its default.
        KavelTexEnv env;
        env.m_Scale = Vector2f(scaleOffset.x, scaleOffset.y);
        env.m_Offset = Vector2f(scaleOffset.z, scaleOffset.w);
        m_TexEnvs.emplace(names[i], env);
        added = true;
    }
    return added;
}

// map::insert skips keys already present: with _Glow at 1 here, and _Glow at 3 and _Fade at 0.5 in
// other, the result is _Glow 1 and _Fade 0.5.
void KavelPropertySheet::AddMissingFrom(const KavelPropertySheet& other)
{
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}

void KavelPropertySheet::GetSortedTexEnvs(std::vector<std::pair<FastPropertyName, KavelTexEnv>>& out) const
{
    SortByNameText(m_TexEnvs, out);
}

void KavelPropertySheet::GetSortedFloats(std::vector<std::pair<FastPropertyName, float>>& out) const
{
    SortByNameText(m_Floats, out);
}

void KavelPropertySheet::GetSortedColors(std::vector<std::pair<FastPropertyName, ColorRGBA>>& out) const
{
    SortByNameText(m_Colors, out);
}
