/*
 * Writes a material description into a FieldWriter field by field and returns the object it
 * finishes. The order of the calls is the order of the stored fields, and each Begin needs its
 * matching End. The texture, float and color maps pass through a sorted copy first, while tags go
 * out in the order given.
 */
#include "Tools/Shaders/MaterialBuilder.h"

#include <algorithm>

namespace tools
{

namespace
{
template <class T> std::vector<T> SortedByName(std::vector<T> items, std::string (*nameOf)(const T&))
{
    // The list came in by value, so the caller's material keeps its order. Entries with equal
    // names stay in their given order, and none is dropped.
    std::stable_sort(items.begin(), items.end(), [nameOf](const T& a, const T& b) { return nameOf(a) < nameOf(b); });
    return items;
}

std::string TexEnvName(const MaterialTexEnv& e)
{
    return e.name;
}
template <class V> std::string PairName(const std::pair<std::string, V>& p)
{
    return p.first;
}

// Keys of the saved-property maps are a one-field struct, unlike the tag keys, which are plain
// strings.
void PropertyName(FieldWriter& w, const std::string& name)
{
    w.Begin("FastPropertyName", "first").String("name", name).End();
}

void Vector2(FieldWriter& w, const char* name, const std::array<float, 2>& v)
{
    w.Begin("Vector2f", name).Float("x", v[0]).Float("y", v[1]).End();
}
} // namespace

BuiltObject MaterialObject(const MaterialSource& m, bool bigEndian)
{
    FieldWriter w(21, "Material", 6, bigEndian);
    w.String("m_Name", m.name);
    w.PPtr("m_Shader", "Shader", m.shaderFileID, m.shaderPathID);
    w.String("m_ShaderKeywords", m.keywords);
    w.UInt("m_LightmapFlags", m.lightmapFlags);
    w.Int("m_CustomRenderQueue", m.customRenderQueue);
    w.Vector(
        "stringTagMap", m.tags,
        [](FieldWriter& f, const std::pair<std::string, std::string>& t)
        { f.Begin("pair", "data").String("first", t.first).String("second", t.second).End(); },
        "map");
    w.Begin("KavelPropertySheet", "m_SavedProperties", 0, 2);
    w.Vector(
        "m_TexEnvs", SortedByName(m.texEnvs, &TexEnvName),
        [](FieldWriter& f, const MaterialTexEnv& e)
        {
            f.Begin("pair", "data");
            PropertyName(f, e.name);
            f.Begin("KavelTexEnv", "second").PPtr("m_Texture", "Texture", e.textureFileID, e.texturePathID);
            Vector2(f, "m_Scale", e.scale);
            Vector2(f, "m_Offset", e.offset);
            // The first End closes the texture struct, the second the pair around it.
            f.End().End();
        },
        "map");
    w.Vector(
        "m_Floats", SortedByName(m.floats, &PairName<float>),
        [](FieldWriter& f, const std::pair<std::string, float>& p)
        {
            f.Begin("pair", "data");
            PropertyName(f, p.first);
            f.Float("second", p.second).End();
        },
        "map");
    w.Vector(
        "m_Colors", SortedByName(m.colors, &PairName<std::array<float, 4>>),
        [](FieldWriter& f, const std::pair<std::string, std::array<float, 4>>& p)
        {
            f.Begin("pair", "data");
            PropertyName(f, p.first);
            f.Begin("ColorRGBA", "second")
                .Float("r", p.second[0])
                .Float("g", p.second[1])
                .Float("b", p.second[2])
                .Float("a", p.second[3])
                .End()
                .End();
        },
        "map");
    // Closes the property sheet opened before the three maps; it must come before Finish.
    w.End();
    return w.Finish();
}

} // namespace tools
