/*
 * Checks how a KavelPropertySheet, which keeps saved floats, colours and texture settings by name,
 * exchanges values with a ShaderPropertySheet, with another saved set and with a byte stream.
 * Values flow to the shader sheet through AssignDefinedPropertiesTo and back through
 * AddNewShaderProperties, which fills in only names not yet saved. The stream tests go through the
 * fixture's Store and Read, which must be given the same flags for the bytes to make sense. Keys
 * are built by Name, and equal text has to give equal keys for the lookups to work.
 */
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/KavelPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace saved_property_tests
{
FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Where the text first stands in the bytes, or npos.
size_t FindText(const Bytes& bytes, const std::string& text)
{
    const auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return found == bytes.end() ? std::string::npos : static_cast<size_t>(found - bytes.begin());
}

class KavelPropertySheetTest : public PropertySheetTestBase
{
protected:
    static StoredBytes Store(KavelPropertySheet& saved, uint32_t flags = 0)
    {
        return StoredBytes([&](BinaryStreamWriter& writer) { writer.Transfer(saved, "m_SavedProperties"); }, flags);
    }
    // Picks the reader class by the swap flag, since byte order is part of the reader's type, and
    // requires the cursor to end at the stored size, so a read that leaves bytes over fails.
    static void Read(KavelPropertySheet& saved, const StoredBytes& stored, uint32_t flags = 0)
    {
        MemoryCacherReadBlocks blocks = stored.Reader();
        if ((flags & kTransferSwapEndianness) != 0)
        {
            BinaryStreamReaderSwapped reader(flags, nullptr, kMemMaterial);
            reader.GetCursor().Begin(blocks, 0, stored.Size());
            reader.Transfer(saved, "m_SavedProperties");
            EXPECT_EQ(reader.GetCursor().End(), stored.Size());
            return;
        }
        BinaryStreamReader reader(flags, nullptr, kMemMaterial);
        reader.GetCursor().Begin(blocks, 0, stored.Size());
        reader.Transfer(saved, "m_SavedProperties");
        EXPECT_EQ(reader.GetCursor().End(), stored.Size());
    }
};

TEST_F(KavelPropertySheetTest, OnlyNamesTheSheetDeclaresReachIt)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(Name("_Glossiness"), 0, 0.5f);
    sheet.SetVector(Name("_Color"), Vector4f(1, 1, 1, 1), 0);
    sheet.AddTextureProperty(Name("_MainTex"), nullptr);

    KavelPropertySheet saved;
    saved.GetOrAddFloat(Name("_Glossiness")) = 0.25f;
    saved.GetOrAddFloat(Name("_Undeclared")) = 7.0f;
    saved.GetOrAddColor(Name("_Color")) = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    // Same name, wrong kind: the sheet declares _Glossiness as a float, so this colour must not
    // create a vector, and the lookup below gives -1.
    saved.GetOrAddColor(Name("_Glossiness")) = ColorRGBA(9, 9, 9, 9); // a float, not a vector
    KavelTexEnv& env = saved.GetOrAddTexEnv(Name("_MainTex"));
    env.m_Scale = Vector2f(2, 3);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    saved.AssignDefinedPropertiesTo(sheet);

    EXPECT_EQ(sheet.GetValueAt<float>(sheet.GetFloatValueOffset(Name("_Glossiness"))), 0.25f);
    EXPECT_FALSE(sheet.HasProperty(Name("_Undeclared")));
    EXPECT_EQ(sheet.GetVectorValueOffset(Name("_Glossiness")), -1);
    const Vector4f& colour = sheet.GetValueAt<Vector4f>(sheet.GetVectorValueOffset(Name("_Color")));
    EXPECT_EQ(colour.x, 0.1f);
    EXPECT_EQ(colour.w, 0.4f);
    // A texture's scale and offset live in the sheet in one companion vector named with _ST, as
    // scale x, scale y, offset x, offset y: (2, 3) and (0.5, 0.25) become 2, 3, 0.5, 0.25.
    const Vector4f& st = sheet.GetValueAt<Vector4f>(sheet.GetVectorValueOffset(Name("_MainTex_ST")));
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.y, 3.0f);
    EXPECT_EQ(st.z, 0.5f);
    EXPECT_EQ(st.w, 0.25f);
    // The saved set is not changed.
    EXPECT_EQ(saved.m_Floats.at(Name("_Undeclared")), 7.0f);
    EXPECT_EQ(saved.m_Floats.size(), 2u);
}

TEST_F(KavelPropertySheetTest, NewShaderPropertiesAreSavedOnceWithoutCompanions)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(Name("_Cutoff"), 0, 0.5f);
    sheet.SetVector(Name("_Color"), Vector4f(1, 0, 0, 1), kShaderPropGammaFlag);
    sheet.AddTextureProperty(Name("_MainTex"), nullptr);
    sheet.AddTextureProperty(Name("_BumpMap"), nullptr);
    sheet.SetTextureScaleOffset(Name("_BumpMap"), Vector2f(4, 5), Vector2f(6, 7));

    KavelPropertySheet saved;
    saved.GetOrAddFloat(Name("_Cutoff")) = 0.9f;
    EXPECT_TRUE(saved.AddNewShaderProperties(sheet));
    // The first call has added all that was missing, so a second finds nothing new and returns
    // false.
    EXPECT_FALSE(saved.AddNewShaderProperties(sheet));

    EXPECT_EQ(saved.m_Floats.at(Name("_Cutoff")), 0.9f) << "a saved value is kept";
    // Both textures bring an _ST vector into the sheet, which must be told apart from real
    // colours; its numbers go into the texture entry instead, as 5 and 6 show below for _BumpMap.
    ASSERT_EQ(saved.m_Colors.size(), 1u) << "texture companions are never saved colours";
    EXPECT_EQ(saved.m_Colors.begin()->first, Name("_Color"));
    const KavelTexEnv& main = saved.m_TexEnvs.at(Name("_MainTex"));
    EXPECT_EQ(main.m_Scale.x, 1.0f);
    EXPECT_EQ(main.m_Scale.y, 1.0f);
    EXPECT_EQ(main.m_Offset.x, 0.0f);
    EXPECT_EQ(main.m_Offset.y, 0.0f);
    EXPECT_TRUE(main.m_Texture.IsNull());
    const KavelTexEnv& bump = saved.m_TexEnvs.at(Name("_BumpMap"));
    EXPECT_EQ(bump.m_Scale.y, 5.0f);
    EXPECT_EQ(bump.m_Offset.x, 6.0f);
}

TEST_F(KavelPropertySheetTest, ColoursAreSavedAsTheUserSetThemInLinearSpace)
{
    UseLinearColorSpace();
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(Name("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 1.0f), kShaderPropGammaFlag);
    const Vector4f& held = sheet.GetValueAt<Vector4f>(sheet.GetVectorValueOffset(Name("_Color")));
    // The gamma flag makes the sheet hold 0.5 as about 0.214 in linear space. Saving has to undo
    // this, so r and b come back as 0.5, while alpha is 1 on both sides.
    ASSERT_NEAR(held.x, 0.214f, 0.001f);

    KavelPropertySheet saved;
    saved.AddNewShaderProperties(sheet);
    const ColorRGBA& colour = saved.m_Colors.at(Name("_Color"));
    EXPECT_NEAR(colour.r, 0.5f, 1e-5f);
    EXPECT_NEAR(colour.b, 0.5f, 1e-5f);
    EXPECT_EQ(colour.a, 1.0f);
}

TEST_F(KavelPropertySheetTest, MissingEntriesComeFromAnotherSetAndPresentOnesStay)
{
    KavelPropertySheet mine;
    mine.GetOrAddFloat(Name("_A")) = 1.0f;
    mine.GetOrAddTexEnv(Name("_T")).m_Scale = Vector2f(2, 2);
    KavelPropertySheet other;
    other.GetOrAddFloat(Name("_A")) = 5.0f;
    other.GetOrAddFloat(Name("_B")) = 6.0f;
    other.GetOrAddColor(Name("_C")) = ColorRGBA(1, 2, 3, 4);
    other.GetOrAddTexEnv(Name("_T")).m_Scale = Vector2f(9, 9);
    KavelTexEnv& u = other.GetOrAddTexEnv(Name("_U"));
    u.m_Offset = Vector2f(3, 4);
    u.m_Texture.SetInstanceID(1234);

    // Entries are taken or skipped whole by name: _T keeps its scale of 2 rather than 9, while _U
    // arrives with its offset and texture ID together.
    mine.AddMissingFrom(other);
    EXPECT_EQ(mine.m_Floats.at(Name("_A")), 1.0f);
    EXPECT_EQ(mine.m_Floats.at(Name("_B")), 6.0f);
    EXPECT_EQ(mine.m_Colors.at(Name("_C")).b, 3.0f);
    EXPECT_EQ(mine.m_TexEnvs.at(Name("_T")).m_Scale.x, 2.0f);
    EXPECT_EQ(mine.m_TexEnvs.at(Name("_U")).m_Offset.y, 4.0f);
    EXPECT_EQ(mine.m_TexEnvs.at(Name("_U")).m_Texture.GetInstanceID(), 1234);
}

TEST_F(KavelPropertySheetTest, WritesEntriesInNameOrderAndReadsThemBack)
{
    // Registered in reverse order, so map order (by id) is the reverse of name order.
    KavelPropertySheet saved;
    for (const char* name : {"_Zeta", "_Mid", "_Alpha"})
    {
        // The letter after the underscore serves as the value, 77 for _Mid, so an entry read back
        // under the wrong name shows.
        saved.GetOrAddFloat(Name(name)) = static_cast<float>(name[1]);
        saved.GetOrAddColor(Name(name)) = ColorRGBA(1, 2, 3, static_cast<float>(name[1]));
        saved.GetOrAddTexEnv(Name(name)).m_Offset = Vector2f(static_cast<float>(name[1]), 0);
    }
    std::vector<std::pair<FastPropertyName, float>> sorted;
    saved.GetSortedFloats(sorted);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_STREQ(sorted[0].first.GetName(), "_Alpha");
    EXPECT_STREQ(sorted[2].first.GetName(), "_Zeta");

    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        const StoredBytes stored = Store(saved, flags);
        const Bytes bytes = stored.Bytes();
        // FindText gives the first match, and texture entries come first in the stream, so these
        // two checks look at the texture section; the float order was checked above through
        // GetSortedFloats.
        EXPECT_LT(FindText(bytes, "_Alpha"), FindText(bytes, "_Mid"));
        EXPECT_LT(FindText(bytes, "_Mid"), FindText(bytes, "_Zeta"));

        KavelPropertySheet read;
        // Must be gone after the read, because reading replaces the old contents; if it merged,
        // the float maps would differ.
        read.GetOrAddFloat(Name("_Stale"));
        Read(read, stored, flags);
        EXPECT_EQ(read.m_Floats, saved.m_Floats);
        ASSERT_EQ(read.m_Colors.size(), 3u);
        EXPECT_EQ(read.m_Colors.at(Name("_Mid")).a, static_cast<float>('M'));
        ASSERT_EQ(read.m_TexEnvs.size(), 3u);
        EXPECT_EQ(read.m_TexEnvs.at(Name("_Zeta")).m_Offset.x, static_cast<float>('Z'));
        EXPECT_EQ(read.m_TexEnvs.at(Name("_Zeta")).m_Scale.x, 1.0f);
    }
}

TEST_F(KavelPropertySheetTest, TheFirstOfRepeatedStoredNamesWins)
{
    const StoredBytes stored(
        [](BinaryStreamWriter& writer)
        {
            int32_t none = 0, two = 2;
            std::string name = "_Twice";
            float first = 1.0f, second = 2.0f;
            // The stream is written by hand because a map cannot hold the same name twice. Each
            // section is a count followed by its name and value pairs, in the order textures,
            // floats, colours, and the empty ones need their zero count too.
            writer.Transfer(none, "m_TexEnvs");
            writer.Transfer(two, "size");
            writer.Transfer(name, "name");
            writer.Transfer(first, "second");
            writer.Transfer(name, "name");
            writer.Transfer(second, "second");
            writer.Transfer(none, "m_Colors");
        });
    KavelPropertySheet read;
    Read(read, stored);
    ASSERT_EQ(read.m_Floats.size(), 1u);
    // The second pair is still consumed, as Read checks the end position, but its 2 does not
    // replace the first value.
    EXPECT_EQ(read.m_Floats.at(Name("_Twice")), 1.0f);
}
} // namespace saved_property_tests
