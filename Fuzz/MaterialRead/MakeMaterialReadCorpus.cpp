// Writes the seed corpus of MaterialReadFuzzer into the folder given on the
// command line: materials written with the tools' field writer, with saved
// properties and tag pairs.

#include "Fuzz/CorpusFiles.h"
#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace tools;

namespace
{
using Bytes = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Holds the names and numbers from which MaterialObject builds one serialized material, field by
// field, for main to store as a seed. Textures and colours carry names only, since their values
// are fixed in MaterialObject; floats carry their own values. The lists are vectors, so a name can
// occur twice and reach the written maps twice, which a std::map would not allow. The seeds differ
// in shader path, keywords, tags and saved entries, and share everything else.
struct SavedEntries
{
    std::vector<std::string> textures;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::string> colors;
};

// Writes the key of a saved-property pair as a nested name object and closes it again, so the
// caller's pair is still open for its "second" field.
void PropertyName(FieldWriter& w, const std::string& name)
{
    w.Begin("FastPropertyName", "first").String("name", name).End();
}

// Each Begin needs its own End before Finish; a missing one would leave the following fields
// nested inside the wrong parent.
BuiltObject MaterialObject(int64_t shaderPath, const std::string& keywords, const Pairs& tags,
                           const SavedEntries& saved)
{
    FieldWriter w(21, "Material", 6);
    w.String("m_Name", "Seed");
    w.PPtr("m_Shader", "Shader", 0, shaderPath);
    w.String("m_ShaderKeywords", keywords);
    w.UInt("m_LightmapFlags", 5);
    w.Int("m_CustomRenderQueue", -1);
    w.Vector(
        "stringTagMap", tags,
        [](FieldWriter& f, const std::pair<std::string, std::string>& tag)
        { f.Begin("pair", "data").String("first", tag.first).String("second", tag.second).End(); },
        "map");
    // Stays open across the three maps below, which makes them its children; the End just before
    // Finish closes it.
    w.Begin("KavelPropertySheet", "m_SavedProperties", 0, 2);
    w.Vector(
        "m_TexEnvs", saved.textures,
        [](FieldWriter& f, const std::string& name)
        {
            f.Begin("pair", "data");
            PropertyName(f, name);
            f.Begin("KavelTexEnv", "second");
            f.PPtr("m_Texture", "Texture", 0, 0);
            f.Begin("Vector2f", "m_Scale").Float("x", 1).Float("y", 1).End();
            f.Begin("Vector2f", "m_Offset").Float("x", 0).Float("y", 0).End();
            // The first End closes the texture's "second" object, the second one closes the pair.
            f.End().End();
        },
        "map");
    w.Vector(
        "m_Floats", saved.floats,
        [](FieldWriter& f, const std::pair<std::string, float>& entry)
        {
            f.Begin("pair", "data");
            PropertyName(f, entry.first);
            f.Float("second", entry.second).End();
        },
        "map");
    w.Vector(
        "m_Colors", saved.colors,
        [](FieldWriter& f, const std::string& name)
        {
            f.Begin("pair", "data");
            PropertyName(f, name);
            f.Begin("ColorRGBA", "second").Float("r", 1).Float("g", 0.5f).Float("b", 0).Float("a", 1).End();
            f.End();
        },
        "map");
    w.End();
    return w.Finish();
}

bool WriteMaterialReadSeed(const std::string& folder, const char* name, const BuiltObject& object)
{
    return WriteCorpusFile(folder, name, object.data);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeMaterialReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const SavedEntries saved{{"_MainTex", "_BumpMap"}, {{"_Glossiness", 0.5f}, {"_Cutoff", 0.25f}}, {"_Color"}};
    // Each map gets the same key twice, and "_Twice" has different values, 1 and 2, so the two
    // float entries can be told apart.
    const SavedEntries repeated{{"_MainTex", "_MainTex"}, {{"_Twice", 1.0f}, {"_Twice", 2.0f}}, {"_C", "_C"}};

    bool ok = true;
    ok &= WriteMaterialReadSeed(folder, "material", MaterialObject(0, "KW_A KW_B", {{"RenderType", "Opaque"}}, saved));
    // The keyword text also has a repeat, a double space and a trailing space.
    ok &= WriteMaterialReadSeed(folder, "material-repeated-names", MaterialObject(0, "KW_A  KW_A ", {}, repeated));
    // Three tag cases: a name that is not a known tag, a known one with an empty value, and an
    // empty name.
    ok &= WriteMaterialReadSeed(folder, "material-unknown-tags",
                    MaterialObject(0, "", {{"NoSuchTag", "Value"}, {"RenderType", ""}, {"", "Empty"}}, saved));
    // Path 77 names an object that the seed does not contain; the other seeds use path 0.
    ok &= WriteMaterialReadSeed(folder, "material-missing-shader", MaterialObject(77, "", {{"Queue", "Geometry"}}, saved));
    return ok ? 0 : 1;
}
