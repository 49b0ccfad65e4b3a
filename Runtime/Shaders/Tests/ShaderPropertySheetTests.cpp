/*
 * Tests the property sheet, which keeps names and descriptors grouped by type beside one packed
 * value buffer. Writes go through setters that find or add a slot, convert colours in linear space
 * and keep a texture's companion vectors up to date; reads go by index or byte offset. The tests
 * check that layout directly, then the limits, logging, hashing, copying and flattening built on
 * it. Hashes change when they are computed, not when a value is set. Texture tests also need the
 * object classes registered before a texture is produced.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The same text gives an equal name on each call, so tests can look up a property by repeating its
// text.
FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// The default tolerance of 0 demands exact equality; tests of converted colours pass a small one.
void ExpectVector(const Vector4f& actual, const Vector4f& expected, float tolerance = 0.0f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

class ShaderPropertySheetTest : public PropertySheetTestBase
{
protected:
    const Vector4f& VectorOf(const ShaderPropertySheet& sheet, const char* name)
    {
        const int32_t offset = sheet.GetVectorValueOffset(Name(name));
        EXPECT_GE(offset, 0) << name;
        // Static because a reference to it is returned, with values that no test here expects.
        static const Vector4f missing(-99.0f, -99.0f, -99.0f, -99.0f);
        // The reference points into the sheet's value buffer, so read it before adding properties,
        // which may move the buffer.
        return offset < 0 ? missing : sheet.GetValueAt<Vector4f>(offset);
    }
    uint32_t DescOf(const ShaderPropertySheet& sheet, const char* name, ShaderPropertyType type)
    {
        const int32_t index = sheet.FindPropertyIndex(Name(name), type);
        EXPECT_GE(index, 0) << name;
        // A missing property gives a descriptor with no bits set, so checks that expect a bit fail
        // as well.
        return index < 0 ? 0 : sheet.GetDescs()[index];
    }
};

TEST_F(ShaderPropertySheetTest, PropertiesAreGroupedByTypeWithValuesInOrderOfAddition)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(Name("a"), 0, 1.0f);
    sheet.SetVector(Name("b"), Vector4f(1, 2, 3, 4), 0);
    sheet.SetFloat(Name("c"), 0, 3.0f);

    // Entry t is the index of the first property of type t, and the last entry is the total.
    // Floats take indices 0 and 1, the vector takes 2, and the other types are empty ranges at 3.
    const int32_t expectedStarts[6] = {0, 2, 3, 3, 3, 3};
    EXPECT_EQ(std::vector<int32_t>(sheet.GetTypeStarts(), sheet.GetTypeStarts() + 6),
              std::vector<int32_t>(expectedStarts, expectedStarts + 6));
    ASSERT_EQ(sheet.GetPropertyCount(), 3);
    EXPECT_EQ(sheet.GetNames()[0], Name("a"));
    EXPECT_EQ(sheet.GetNames()[1], Name("c"));
    EXPECT_EQ(sheet.GetNames()[2], Name("b"));
    EXPECT_EQ(sheet.GetFloatValueOffset(Name("a")), 0);
    // Values are not regrouped with their names. The float "a" takes bytes 0 to 3, the vector 4 to
    // 19 and the float "c" 20 to 23, which makes 24 bytes in all.
    EXPECT_EQ(sheet.GetVectorValueOffset(Name("b")), 4);
    EXPECT_EQ(sheet.GetFloatValueOffset(Name("c")), 20);
    EXPECT_EQ(sheet.GetValueBufferSize(), 24u);

    // A second write reuses the slot; lookups are per type.
    sheet.SetFloat(Name("a"), 0, 5.0f);
    EXPECT_EQ(sheet.GetPropertyCount(), 3);
    EXPECT_EQ(sheet.GetFloat(0), 5.0f);
    // "a" exists as a float, so asking for a vector of that name finds nothing.
    EXPECT_EQ(sheet.GetVectorValueOffset(Name("a")), -1);
    EXPECT_EQ(sheet.FindPropertyIndex(Name("b"), kShaderPropertyFloat), -1);
    EXPECT_TRUE(sheet.HasProperty(Name("b")));
    EXPECT_FALSE(sheet.HasProperty(Name("d")));

    // Matrices and buffers come after; the append flag skips the lookup.
    Matrix4x4f m;
    m.SetIdentity();
    sheet.SetMatrix(Name("m"), m, kShaderPropGammaFlag);
    sheet.SetBuffer(Name("buf"), 42, 0);
    // The name exists already, yet appending adds a second entry: three floats and one vector put
    // the matrix range at 4, and the total becomes 6. Use the flag when the name is known to be
    // new.
    sheet.SetFloat(Name("a"), kShaderPropAppendFlag, 6.0f);
    EXPECT_EQ(sheet.GetTypeStarts()[2], 4);
    EXPECT_EQ(sheet.GetTypeStarts()[5], 6);
    // Gamma is not recorded for matrices, even when the caller passes the flag.
    EXPECT_EQ(DescOf(sheet, "m", kShaderPropertyMatrix) & kShaderPropGammaBit, 0u);
    EXPECT_EQ(sheet.GetValueAt<uint32_t>(sheet.GetBufferValueOffset(Name("buf"))), 42u);
    EXPECT_EQ(std::memcmp(&sheet.GetValueAt<Matrix4x4f>(sheet.GetMatrixValueOffset(Name("m"))), &m, 64), 0);
}

TEST_F(ShaderPropertySheetTest, SheetServesResolutionLookups)
{
    ShaderPropertySheet sheet(kMemShader);
    const float values[3] = {1, 2, 3};
    // The last two arguments are the size of one element in bytes and the number of elements.
    sheet.SetArrayProperty(Name("arr"), kShaderPropertyFloat, values, 4, 3);
    sheet.SetTextureByID(Name("tex"), 9, kTexDim3D);
    int32_t count = 0;
    const float* found = static_cast<const float*>(sheet.FindPropertyValue(kShaderPropertyFloat, Name("arr"), count));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(found[2], 3.0f);
    const auto* texture =
        static_cast<const TexturePropertyValue*>(sheet.FindPropertyValue(kShaderPropertyTexture, Name("tex"), count));
    ASSERT_NE(texture, nullptr);
    // The count was 3 after the float array, so this also shows that the lookup writes it for a
    // single value.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(texture->texID, 9u);
    EXPECT_EQ(texture->texDim, kTexDim3D);
    // The name is present but as a float, and a lookup for another type must not hand out its
    // bytes.
    EXPECT_EQ(sheet.FindPropertyValue(kShaderPropertyVector, Name("arr"), count), nullptr);
}

TEST_F(ShaderPropertySheetTest, ResolutionReadsMaterialThenGlobalSheets)
{
    ShaderPropertySheet material(kMemMaterial);
    ShaderPropertySheet global(kMemShader);
    material.SetTextureByID(Name("_Main"), 5, kTexDim2D);
    // The entry exists in the material with id 0, which resolution treats as unset and passes
    // over.
    material.SetTextureByID(Name("_Unset"), 0, 0);
    global.SetTextureByID(Name("_Unset"), 6, kTexDim2D);
    global.SetFloat(Name("_Global"), 0, 4.0f);
    // Value-initialized, so the built-in slots are zero and can't supply a texture or a float
    // here.
    const auto builtins = std::make_unique<BuiltinShaderValues>();

    const ResolvedShaderTexture main =
        ResolveTextureProperty(Name("_Main"), kTexDim2D, &material, &global, *builtins, nullptr);
    EXPECT_EQ(main.textureID, 5u);
    EXPECT_EQ(main.source, kPropertyFromFirstSheet);
    const ResolvedShaderTexture unset =
        ResolveTextureProperty(Name("_Unset"), kTexDim2D, &material, &global, *builtins, nullptr);
    EXPECT_EQ(unset.textureID, 6u);
    EXPECT_EQ(unset.source, kPropertyFromSecondSheet);
    const ResolvedShaderProperty<float> value = ResolveFloatProperty(Name("_Global"), &material, &global, *builtins);
    EXPECT_EQ(*value.value, 4.0f);
    EXPECT_EQ(value.source, kPropertyFromSecondSheet);
}

TEST_F(ShaderPropertySheetTest, ArraysAreCappedAtCreationAndAtTheirFirstSize)
{
    ShaderPropertySheet sheet(kMemShader);
    LogCapture log;
    // An empty array is refused with -1 before anything is added to the sheet.
    EXPECT_EQ(sheet.SetArrayProperty(Name("none"), kShaderPropertyVector, nullptr, 16, 0), -1);
    EXPECT_EQ(sheet.GetPropertyCount(), 0);

    std::vector<float> big(2000, 7.0f);
    const int32_t index = sheet.SetArrayProperty(Name("big"), kShaderPropertyFloat, big.data(), 4, 2000);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(log.Contains("Property (big) exceeds maximum allowed array size (2000). Cap to (1023)."));
    // The element count is stored inside the descriptor, which is why arrays need an upper limit.
    EXPECT_EQ((sheet.GetDescs()[0] >> kShaderPropArrayShift) & kShaderPropArrayMask, 1023u);
    EXPECT_EQ(sheet.GetValueBufferSize(), 1023u * 4);

    const float three[3] = {1, 2, 3};
    sheet.SetArrayProperty(Name("small"), kShaderPropertyFloat, three, 4, 3);
    // Stays usable through the writes below, because they reuse the slot and add nothing to the
    // sheet.
    const int32_t smallOffset = sheet.GetFloatValueOffset(Name("small"));
    const float five[5] = {10, 20, 30, 40, 50};
    // Emptied so that the next check can't be met by the earlier message.
    log.clear();
    sheet.SetArrayProperty(Name("small"), kShaderPropertyFloat, five, 4, 5);
    EXPECT_TRUE(log.Contains("Property (small) exceeds previous array size (5 vs 3). Cap to previous size."));
    // The array keeps its first size of 3, so 10, 20 and 30 are written and 40 and 50 are dropped.
    // Element 2 lies 2 * 4 = 8 bytes in.
    EXPECT_EQ(sheet.GetValueAt<float>(smallOffset + 8), 30.0f);
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyIndex(Name("big"), kShaderPropertyFloat)), 7.0f); // untouched

    // A shorter write keeps the tail; a null source writes zeros.
    sheet.SetArrayProperty(Name("small"), kShaderPropertyFloat, nullptr, 4, 2);
    EXPECT_EQ(sheet.GetValueAt<float>(smallOffset), 0.0f);
    EXPECT_EQ(sheet.GetValueAt<float>(smallOffset + 4), 0.0f);
    // The last write covered two elements, so the third still holds 30 from the write before.
    EXPECT_EQ(sheet.GetValueAt<float>(smallOffset + 8), 30.0f);
}

TEST_F(ShaderPropertySheetTest, ValuesPastTheAddressableOffsetAreRefused)
{
    ShaderPropertySheet sheet(kMemShader);
    LogCapture log;
    // 16 matrix arrays of 1023 elements make 1,047,552 bytes; one more does not fit.
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = "m" + std::to_string(i);
        // One array takes 1023 * 64 = 65,472 bytes. The loop stops at the first refusal, since the
        // rest of the test needs all 16 in place.
        ASSERT_GE(sheet.SetArrayProperty(Name(name.c_str()), kShaderPropertyMatrix, nullptr, 64, 1023), 0);
    }
    // A 17th array would bring the buffer to 1,113,024 bytes. Its offset or size could no longer
    // be described, so it is refused instead of stored with a wrapped offset.
    EXPECT_EQ(sheet.SetArrayProperty(Name("over"), kShaderPropertyMatrix, nullptr, 64, 1023), -1);
    sheet.SetTexture(Name("tex"), nullptr);
    // A refused property must not block later small ones; four bytes still fit.
    sheet.SetFloat(Name("fits"), 0, 1.0f);
    EXPECT_TRUE(log.Contains("Property (over) does not fit", kConsoleError));
    // The refusal leaves no name behind that would lead to a missing value.
    EXPECT_EQ(sheet.FindPropertyIndex(Name("over"), kShaderPropertyMatrix), -1);
    // Every stored descriptor still addresses its own value inside the buffer.
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
        EXPECT_LT(sheet.GetDescs()[i] & kShaderPropOffsetMask, sheet.GetValueBufferSize());
    EXPECT_EQ(sheet.GetValueAt<float>(sheet.GetFloatValueOffset(Name("fits"))), 1.0f);
}

TEST_F(ShaderPropertySheetTest, ColoursAreStoredLinearInLinearSpace)
{
    // Comes before the writes, because the conversion happens when a value is set.
    UseLinearColorSpace();
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(Name("col"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropGammaFlag);
    // The colour channels go from 0.5 to about 0.214, while w, the alpha, is stored as given.
    ExpectVector(VectorOf(sheet, "col"), Vector4f(0.214f, 0.214f, 0.214f, 0.5f), 0.001f);
    EXPECT_EQ(VectorOf(sheet, "col").w, 0.5f);
    // Reading through the getter turns the stored values back into gamma, so a caller sees what
    // was set. Reading by offset, as above, shows the stored form.
    ExpectVector(sheet.GetVector(sheet.FindPropertyIndex(Name("col"), kShaderPropertyVector)),
                 Vector4f(0.5f, 0.5f, 0.5f, 0.5f), 1e-5f);

    // The rows cover 1, which maps to itself, a value above 1, which follows a plain 2.2 power,
    // and a negative one, which follows the straight part of the curve and is divided by 12.92.
    const struct
    {
        float given, stored;
    } floats[] = {{1.0f, 1.0f}, {2.0f, std::pow(2.0f, 2.2f)}, {-0.5f, -0.5f / 12.92f}};
    for (const auto& c : floats)
    {
        // All rows write the same property, so the last stored value, from -0.5, is what the read
        // after the loop sees.
        sheet.SetFloat(Name("f"), kShaderPropGammaFlag, c.given);
        EXPECT_EQ(sheet.GetValueAt<float>(sheet.GetFloatValueOffset(Name("f"))), c.stored) << c.given;
    }
    // Negative gamma values read back as 0; a later plain write still converts.
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyIndex(Name("f"), kShaderPropertyFloat)), 0.0f);
    // No flag is passed, but the property was created as gamma and keeps that in its descriptor,
    // so 2 is stored as 2 to the power 2.2.
    sheet.SetFloat(Name("f"), 0, 2.0f);
    EXPECT_EQ(sheet.GetValueAt<float>(sheet.GetFloatValueOffset(Name("f"))), std::pow(2.0f, 2.2f));

    // A component write converts w too when the property is a colour.
    sheet.SetVectorComponent(Name("col"), 3, Vector4f(), 0, 0.5f);
    EXPECT_NEAR(VectorOf(sheet, "col").w, 0.214f, 0.001f);
    sheet.SetVectorComponent(Name("fresh"), 1, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropGammaFlag, 1.0f);
    // The starting vector is converted as a colour with w kept, then y is replaced by 1, which
    // converts to itself.
    ExpectVector(VectorOf(sheet, "fresh"), Vector4f(0.214f, 1.0f, 0.214f, 0.5f), 0.001f);
}

TEST_F(ShaderPropertySheetTest, ColoursAreStoredAsGivenInGammaSpace)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(Name("col"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropGammaFlag);
    sheet.SetFloat(Name("f"), kShaderPropGammaFlag, -0.5f);
    ExpectVector(VectorOf(sheet, "col"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    // The gamma mark is recorded even though nothing was converted, so the property is still known
    // as a colour.
    EXPECT_NE(DescOf(sheet, "col", kShaderPropertyVector) & kShaderPropGammaBit, 0u);
    // With no conversion on the way in or out, a negative value survives, unlike in linear space
    // where it reads back as 0.
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyIndex(Name("f"), kShaderPropertyFloat)), -0.5f);
}

TEST_F(ShaderPropertySheetTest, SRGBCurves)
{
    // 0.04045 is the upper end of the straight part of the curve, where the linear value is the
    // gamma value divided by 12.92; 0.5 lies on the power part.
    const struct
    {
        float gamma, linear;
    } cases[] = {{0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {0.5f, 0.21404114f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(GammaToLinearSpace(c.gamma), c.linear, 1e-6f) << c.gamma;
        EXPECT_NEAR(LinearToGammaSpace(c.linear), c.gamma, 1e-5f) << c.gamma;
    }
    // Negative linear values are clamped to 0, so the two functions are not inverses below zero.
    EXPECT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_EQ(LinearToGammaSpace(0.001f), 0.001f * 12.92f);
    // Above 1 the sRGB formula gives way to a plain power with an exponent of about 1 / 2.2.
    EXPECT_EQ(LinearToGammaSpace(4.0f), std::pow(4.0f, 0.45454547f));
}

TEST_F(ShaderPropertySheetTest, TexturesOwnThreeCompanionVectors)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(Name("_MainTex_ST"), Vector4f(2, 2, 0, 0), 0); // claimed, not added twice
    sheet.SetTexture(Name("_MainTex"), nullptr);

    // Three vectors and not four: the existing _ST vector became the texture's scale and offset,
    // and two more were added.
    EXPECT_EQ(sheet.GetTypeStarts()[2] - sheet.GetTypeStarts()[1], 3);
    const int32_t offset = sheet.GetTextureValueOffset(Name("_MainTex"));
    ASSERT_GE(offset, 0);
    const TexturePropertyValue& entry = sheet.GetTextureEntryAt(offset);
    EXPECT_EQ(entry.texID, 0u);
    EXPECT_EQ(entry.texDim, 0);
    EXPECT_EQ(entry.requiredDim, kTexDimAny);
    EXPECT_EQ(entry.defaultTexName.index, -1);
    // These indices count from the start of the vector range, not of the whole sheet. That is why
    // adding a float, which moves the range, doesn't make them stale.
    EXPECT_EQ(entry.scaleOffsetIndex, 0);
    EXPECT_EQ(entry.texelSizeIndex, 1);
    EXPECT_EQ(entry.hdrDecodeIndex, 2);
    // Claiming the vector also resets it: the (2, 2, 0, 0) set before is replaced by scale 1 and
    // offset 0.
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), Vector4f(1, 1, 0, 0));
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));
    ExpectVector(VectorOf(sheet, "_MainTex_HDR"), Vector4f(1, 0.01f, 0, 0));
    for (const char* companion : {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"})
        EXPECT_NE(DescOf(sheet, companion, kShaderPropertyVector) & kShaderPropCompanionBit, 0u) << companion;

    // Cached indices stay valid when floats shift the vector range.
    sheet.SetFloat(Name("shift"), 0, 1.0f);
    // Scale and offset are tidied up as pairs. Both scales are within a tiny distance of 1, so
    // they become exactly 1. The offset pair contains 0.3, so its tiny x is kept as it is.
    sheet.SetTextureScaleOffset(Name("_MainTex"), Vector2f(1.0000005f, 1.0f), Vector2f(0.0000004f, 0.3f));
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), Vector4f(1, 1, 0.0000004f, 0.3f));
    // Now both offsets are tiny and become exactly 0, while the scale pair contains 2 and is kept.
    sheet.SetTextureScaleOffset(Name("_MainTex"), Vector2f(2.0f, 1.0f), Vector2f(0.0000004f, 0.0000001f));
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), Vector4f(2, 1, 0, 0));

    // By id: no companions for a new entry, any dimension accepted.
    LogCapture log;
    sheet.SetTextureByID(Name("_Bare"), 5, kTexDimCUBE);
    EXPECT_EQ(sheet.GetVectorValueOffset(Name("_Bare_ST")), -1);
    EXPECT_EQ(sheet.GetTextureEntryAt(sheet.GetTextureValueOffset(Name("_Bare"))).scaleOffsetIndex, -1);
    EXPECT_TRUE(log.lines().empty());

    // By size: a 2D texture; by info: the record's values.
    sheet.SetTextureByIDAndSize(Name("_Sized"), 7, 64, 32, 1.0f / 64, 1.0f / 32);
    // The order is 1 / width, 1 / height, width, height.
    ExpectVector(VectorOf(sheet, "_Sized_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    EXPECT_EQ(sheet.GetTextureEntryAt(sheet.GetTextureValueOffset(Name("_Sized"))).texDim, kTexDim2D);
    // The fields are the id, the dimension, the texel size vector and the HDR decode vector, and
    // the two vectors are copied to the companions unchanged.
    const ShaderTextureInfo info = {8, kTexDimCUBE, Vector4f(0.5f, 0.5f, 2, 2), Vector4f(3, 4, 5, 6)};
    sheet.SetTextureFromInfo(Name("_Info"), &info);
    ExpectVector(VectorOf(sheet, "_Info_TexelSize"), info.texelSize);
    ExpectVector(VectorOf(sheet, "_Info_HDR"), info.hdrDecode);
    // A null record clears the texture instead of leaving the old one, and the decode values
    // return to their defaults.
    sheet.SetTextureFromInfo(Name("_Info"), nullptr);
    EXPECT_EQ(sheet.GetTextureEntryAt(sheet.GetTextureValueOffset(Name("_Info"))).texID, 0u);
    ExpectVector(VectorOf(sheet, "_Info_HDR"), Vector4f(1, 0.01f, 0, 0));
}

TEST_F(ShaderPropertySheetTest, DimensionMismatchIsLoggedAndStored)
{
    ShaderPropertySheet sheet(kMemShader);
    // The definition gives a fallback texture name and the dimension that the property requires.
    const ShaderTexturePropertyDefinition cube = {"white", kTexDimCUBE};
    const int32_t offset = sheet.AddTextureProperty(Name("_Cube"), &cube);
    EXPECT_EQ(sheet.GetTextureEntryAt(offset).defaultTexName, Name("white"));
    LogCapture log;
    // Dimension 0 differs from the required cube, but with id 0 there is no texture to complain
    // about.
    sheet.SetTextureByID(Name("_Cube"), 0, 0); // clearing is always accepted
    EXPECT_TRUE(log.lines().empty());
    sheet.SetTextureByID(Name("_Cube"), 3, kTexDim2D);
    EXPECT_TRUE(log.Contains("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match",
                             kConsoleError));
    // The error is a message, not a refusal: the mismatched id and its real dimension are stored
    // all the same.
    EXPECT_EQ(sheet.GetTextureEntryAt(offset).texID, 3u);
    EXPECT_EQ(sheet.GetTextureEntryAt(offset).texDim, kTexDim2D);

    // Numbers without a name, such as 9, give "Unknown" instead of a null string, so they can go
    // straight into a message.
    const struct
    {
        int32_t dimension;
        const char* name;
    } names[] = {{0, "NONE"}, {1, "1D"}, {3, "3D"}, {4, "cubemap"}, {5, "2DArray"}, {6, "any"}, {9, "Unknown"}};
    for (const auto& c : names)
        EXPECT_STREQ(GetTextureDimensionName(c.dimension), c.name);
}

TEST_F(ShaderPropertySheetTest, CopyingATexturePropertyBringsItsCompanionsAsStored)
{
    UseLinearColorSpace();
    ShaderPropertySheet source(kMemShader);
    source.SetTextureByIDAndSize(Name("_T"), 4, 16, 16, 0.0625f, 0.0625f);
    // Stored as about 0.214 in the first three channels, so a copy that converted again would be
    // easy to spot.
    source.SetVector(Name("_T_ST"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropGammaFlag);
    ShaderPropertySheet copy(kMemMaterial);
    // Shifts offsets and indices in the target, so positions copied blindly from the source would
    // be wrong.
    copy.SetFloat(Name("first"), 0, 1.0f);
    copy.CopyTextureProperty(Name("_T"), source);

    const TexturePropertyValue& entry = copy.GetTextureEntryAt(copy.GetTextureValueOffset(Name("_T")));
    EXPECT_EQ(entry.texID, 4u);
    EXPECT_EQ(entry.texDim, kTexDim2D);
    // The source's cached index has no meaning in another sheet. The copied companions are found
    // by name instead.
    EXPECT_EQ(entry.scaleOffsetIndex, -1);
    // Compares stored values with stored values. A second conversion would turn 0.214 into about
    // 0.038.
    ExpectVector(VectorOf(copy, "_T_ST"), VectorOf(source, "_T_ST")); // no second conversion
    ExpectVector(VectorOf(copy, "_T_TexelSize"), Vector4f(0.0625f, 0.0625f, 16, 16));
    // Both marks travel with the vector, so it is still a colour and still belongs to the texture.
    EXPECT_EQ(DescOf(copy, "_T_ST", kShaderPropertyVector) & (kShaderPropGammaBit | kShaderPropCompanionBit),
              kShaderPropGammaBit | kShaderPropCompanionBit);

    // An entry saved and restored keeps every field.
    TexturePropertyValue saved = entry;
    // A changed field in the local copy makes sure that the entry is really written back below.
    saved.texID = 99;
    copy.SetTextureEntry(Name("_T"), saved);
    // The entry is seven 4-byte fields, and comparing them as bytes covers the ids, dimensions,
    // name and companion indices together.
    EXPECT_EQ(std::memcmp(&copy.GetTextureEntryAt(copy.GetTextureValueOffset(Name("_T"))), &saved, 28), 0);
}

// A texture whose GPU copy is larger than its data, with an original-size copy.
class SheetTestTextureBase : public Texture
{
public:
    SheetTestTextureBase(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    // The data size differs from the GPU size, so a test can tell from the texel size vector which
    // of the two was used.
    int32_t GetDataWidth() const override { return 100; }
    int32_t GetDataHeight() const override { return 50; }
    int32_t GetGpuWidth() const override { return 128; }
    int32_t GetGpuHeight() const override { return 64; }
    TextureID GetOriginalSizeTextureID() const override { return 777; }
    TextureDimension GetDimension() const override { return dimension; }
    void UnloadFromGpu(bool) override {}
    void UploadToGpu() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }

    // Sets state that the base class keeps protected, in place of loading a real texture.
    void Configure(float texelX, float texelY, int32_t usage, int32_t colorSpace)
    {
        SetTexelSize(texelX, texelY);
        m_UsageMode = usage;
        m_ColorSpace = colorSpace;
    }
    TextureDimension dimension = kTexDim2D;
};
using SheetTestTexture = TestClass<28, SheetTestTextureBase, "Texture2D">;

class ShaderPropertySheetTextureTest : public ShaderPropertySheetTest
{
protected:
    void SetUp() override
    {
        ShaderPropertySheetTest::SetUp();
        // The callbacks go in before all classes are registered and initialized, and producing an
        // object comes last because it needs its class ready.
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(SheetTestTexture::kClassID, &SheetTestTexture::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        texture = static_cast<SheetTestTexture*>(Object::Produce(SheetTestTexture::kClassID));
    }
    void TearDown() override
    {
        // The texture goes before its class is cleaned up, since destroying an object still needs
        // the class.
        DestroySingleObject(texture);
        if (!linear.IsEnabled())
            Object::CleanupAllClasses();
        ShaderPropertySheetTest::TearDown();
    }
    SheetTestTexture* texture = nullptr;
};

TEST_F(ShaderPropertySheetTextureTest, TextureObjectsFillIdDimensionAndCompanions)
{
    texture->Configure(0.0078125f, 0.015625f, 2, 1);
    const struct
    {
        bool useGpu;
        TextureID id;
        // With the GPU texture the size is 128 by 64 and the id is the texture's own; without it
        // the original-size id 777 comes with 100 by 50.
        float width, height;
    } cases[] = {{true, texture->GetTextureID(), 128, 64}, {false, 777, 100, 50}};
    for (const auto& c : cases)
    {
        ShaderPropertySheet sheet(kMemShader);
        // Adds the entry first and keeps its offset, which the setter below uses directly instead
        // of looking the name up again.
        const int32_t offset = sheet.GetOrAddTextureValueOffset(Name("_MainTex"));
        sheet.SetTextureAt(offset, Name("_MainTex"), texture, c.useGpu);
        EXPECT_EQ(sheet.GetTextureEntryAt(offset).texID, c.id) << c.useGpu;
        EXPECT_EQ(sheet.GetTextureEntryAt(offset).texDim, kTexDim2D);
        // The texel size in x and y comes from the texture unchanged, here 1 / 128 and 1 / 64,
        // even when the width and height are those of the data.
        ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), Vector4f(0.0078125f, 0.015625f, c.width, c.height));
        // Gamma space: the texture's colour space does not count.
        ExpectVector(VectorOf(sheet, "_MainTex_HDR"), GetTextureDecodeValues(2, false));
    }

    ShaderPropertySheet sheet(kMemShader);
    // Takes the same path as the second row above and sets scale and offset in the same call.
    sheet.SetTextureWithScaleOffsetOriginalSize(Name("_Gui"), texture, Vector2f(2, 2), Vector2f(0.5f, 0));
    EXPECT_EQ(sheet.GetTextureEntryAt(sheet.GetTextureValueOffset(Name("_Gui"))).texID, 777u);
    ExpectVector(VectorOf(sheet, "_Gui_ST"), Vector4f(2, 2, 0.5f, 0));

    // A texture of the wrong dimension is logged and kept; null clears.
    const ShaderTexturePropertyDefinition cube = {"black", kTexDimCUBE};
    sheet.AddTextureProperty(Name("_Cube"), &cube);
    LogCapture log;
    sheet.SetTexture(Name("_Cube"), texture);
    EXPECT_TRUE(log.Contains("Error assigning 2D texture to cubemap texture property '_Cube'", kConsoleError));
    EXPECT_EQ(sheet.GetTextureEntryAt(sheet.GetTextureValueOffset(Name("_Cube"))).texID, texture->GetTextureID());
    log.clear();
    // Clearing a cube property gives no message, and the companions return to their defaults so
    // that no value of the old texture lingers.
    sheet.SetTexture(Name("_Cube"), nullptr);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(sheet.GetTextureEntryAt(sheet.GetTextureValueOffset(Name("_Cube"))).texID, 0u);
    ExpectVector(VectorOf(sheet, "_Cube_TexelSize"), Vector4f(1, 1, 1, 1));
    ExpectVector(VectorOf(sheet, "_Cube_HDR"), Vector4f(1, 0.01f, 0, 0));
}

TEST_F(ShaderPropertySheetTextureTest, DecodeValuesFollowTheTexturesColourSpaceInLinearSpace)
{
    UseLinearColorSpace();
    // Of these rows, the one with usage 2 and colour space 0 is decoded as not linear. Usages 0
    // and 1 are tried with colour space 1 alone.
    const struct
    {
        int32_t usage, colorSpace;
        bool linear;
    } cases[] = {{2, 1, true}, {2, 0, false}, {1, 1, true}, {0, 1, true}};
    for (const auto& c : cases)
    {
        texture->Configure(1, 1, c.usage, c.colorSpace);
        // A new sheet for each row, so the decode vector can't be left over from the row before.
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetTexture(Name("_T"), texture);
        ExpectVector(VectorOf(sheet, "_T_HDR"), GetTextureDecodeValues(c.usage, c.linear));
    }
}

// Puts floats, vectors, a texture and a buffer into one sheet so that copies and blocks are tested
// across types. The caller owns the result and gives it up through ThreadSharedObject.
ShaderPropertySheet* MakeFilledSheet(MemLabelId label)
{
    auto* sheet = new ShaderPropertySheet(label);
    sheet->SetFloat(Name("f"), 0, 0.25f);
    sheet->SetVector(Name("v"), Vector4f(1, 2, 3, 4), kShaderPropGammaFlag);
    sheet->SetTextureByIDAndSize(Name("_Tex"), 3, 8, 8, 0.125f, 0.125f);
    sheet->SetBuffer(Name("b"), 5, 0);
    // Comes last, because setters don't update the hashes and the comparisons below include them.
    sheet->ComputeHash();
    return sheet;
}

void ExpectSameSheet(const ShaderPropertySheet& a, const ShaderPropertySheet& b)
{
    // Checked first and fatally, because the byte counts of the comparisons below depend on it. It
    // ends this helper, not the calling test.
    ASSERT_EQ(a.GetPropertyCount(), b.GetPropertyCount());
    // Six 4-byte starts make 24 bytes.
    EXPECT_EQ(std::memcmp(a.GetTypeStarts(), b.GetTypeStarts(), 24), 0);
    EXPECT_EQ(std::memcmp(a.GetNames(), b.GetNames(), 4 * a.GetPropertyCount()), 0);
    EXPECT_EQ(std::memcmp(a.GetDescs(), b.GetDescs(), 4 * a.GetPropertyCount()), 0);
    ASSERT_EQ(a.GetValueBufferSize(), b.GetValueBufferSize());
    EXPECT_EQ(std::memcmp(a.GetValueBuffer(), b.GetValueBuffer(), a.GetValueBufferSize()), 0);
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_EQ(a.GetLayoutHash(), b.GetLayoutHash());
}

TEST_F(ShaderPropertySheetTest, HashesCoverLayoutAndValues)
{
    ShaderPropertySheet* sheet = MakeFilledSheet(kMemShader);
    const uint32_t layout = sheet->GetLayoutHash();
    const uint32_t hash = sheet->GetHash();
    // The hash is a chain: the names are hashed from a fixed seed, the result seeds the
    // descriptors, and that layout hash seeds the values. Sheets with the same properties but
    // different values therefore share a layout hash.
    const uint32_t names = MurmurHash2A(sheet->GetNames(), 4 * sheet->GetPropertyCount(), 0x9747B28C);
    EXPECT_EQ(layout, MurmurHash2A(sheet->GetDescs(), 4 * sheet->GetPropertyCount(), names));
    EXPECT_EQ(hash, MurmurHash2A(sheet->GetValueBuffer(), sheet->GetValueBufferSize(), layout));

    sheet->SetFloat(Name("f"), 0, 0.5f);
    EXPECT_EQ(sheet->GetHash(), hash); // setters leave the hashes alone
    sheet->ComputeHash();
    // Writing a new value to an existing float changes neither names nor descriptors, so the
    // layout hash holds while the full hash moves.
    EXPECT_EQ(sheet->GetLayoutHash(), layout);
    EXPECT_NE(sheet->GetHash(), hash);

    ShaderPropertySheet empty(kMemShader);
    empty.ComputeHash();
    // An empty sheet gets 0 for both hashes instead of the chained result of hashing no bytes.
    EXPECT_EQ(empty.GetHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);
    ThreadSharedObject::ReleaseAndDelete(sheet);
}

TEST_F(ShaderPropertySheetTest, CopiesAndClears)
{
    ShaderPropertySheet* sheet = MakeFilledSheet(kMemShader);
    // The copy takes its memory label from the argument, not from the source.
    const ShaderPropertySheet copy(*sheet, kMemMaterial);
    ExpectSameSheet(copy, *sheet);
    EXPECT_EQ(copy.GetMemoryLabel(), kMemMaterial);
    EXPECT_TRUE(copy.GetSheetFlag());

    ShaderPropertySheet assigned(kMemTempAlloc);
    // Gives the target content of its own, which the copy has to replace and not merge with.
    assigned.SetBuffer(Name("old"), 1, 0);
    assigned.CopyFrom(*sheet);
    ExpectSameSheet(assigned, *sheet);
    EXPECT_EQ(assigned.GetMemoryLabel(), kMemTempAlloc);

    // Clear(true) drops the properties but keeps the allocated room for refilling; Clear(false),
    // further down, gives the room back too.
    const size_t capacity = sheet->GetPropertyCapacity();
    sheet->Clear(true);
    EXPECT_EQ(sheet->GetPropertyCount(), 0);
    EXPECT_EQ(sheet->GetValueBufferSize(), 0u);
    EXPECT_EQ(sheet->GetHash(), 0u);
    EXPECT_EQ(sheet->GetLayoutHash(), 0u);
    EXPECT_EQ(sheet->GetPropertyCapacity(), capacity);
    EXPECT_GT(sheet->GetValueCapacity(), 0u);
    // The name lookup must miss as well, since its old offset would point past the end of the
    // emptied buffer.
    EXPECT_EQ(sheet->GetTextureValueOffset(Name("_Tex")), -1);
    sheet->Clear(false);
    EXPECT_EQ(sheet->GetPropertyCapacity(), 0u);
    EXPECT_EQ(sheet->GetValueCapacity(), 0u);
    // Companion bits and indices start over after a clear.
    sheet->SetVector(Name("_Tex_ST"), Vector4f(), 0);
    // The same name was a texture's companion before the clear, but now no texture claims it.
    EXPECT_EQ(sheet->GetDescs()[0] & kShaderPropCompanionBit, 0u);
    ThreadSharedObject::ReleaseAndDelete(sheet);
}

TEST_F(ShaderPropertySheetTest, FlattenedSheetsAreAdoptedAsViews)
{
    ShaderPropertySheet* sheet = MakeFilledSheet(kMemShader);
    const size_t size = sheet->GetFlattenedSize();
    // A property costs 8 bytes beside its value, 4 for the name and 4 for the descriptor. The
    // fixed 32 bytes are the 24 of type starts at the front and 8 more.
    EXPECT_EQ(size, sheet->GetValueBufferSize() + 8 * sheet->GetPropertyCount() + 32);
    // Words instead of bytes, so that the block is aligned for the 4-byte names and descriptors
    // that the view reads in place.
    std::vector<uint32_t> block(size / 4);
    sheet->Flatten(block.data());

    ShaderPropertySheet view(kMemTempAlloc);
    view.SetFloat(Name("owned"), 0, 1.0f); // freed on adoption
    view.AdoptFlattened(block.data(), size);
    ExpectSameSheet(view, *sheet);
    EXPECT_FALSE(view.OwnsMemory());
    // The values are used where they lie, after the type starts, names and descriptors. The block
    // must therefore outlive the view.
    EXPECT_EQ(view.GetValueBuffer(),
              reinterpret_cast<const uint8_t*>(block.data()) + 24 + 8 * sheet->GetPropertyCount());

    // Lookups read the block; a copy of the view owns its memory.
    EXPECT_EQ(view.GetFloat(view.FindPropertyIndex(Name("f"), kShaderPropertyFloat)), 0.25f);
    // Copying is the way to get a sheet that no longer depends on the block.
    ShaderPropertySheet owned(view, kMemShader);
    EXPECT_TRUE(owned.OwnsMemory());
    ExpectSameSheet(owned, *sheet);

    ShaderPropertySheet empty(kMemShader);
    // Filled with ones so that zeros read back later must have been written by flattening, not
    // left from the allocation.
    std::vector<uint32_t> emptyBlock(empty.GetFlattenedSize() / 4, 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetFlattenedSize(), 32u);
    empty.Flatten(emptyBlock.data());
    ShaderPropertySheet emptyView(kMemShader);
    emptyView.AdoptFlattened(emptyBlock.data(), 32);
    EXPECT_EQ(emptyView.GetPropertyCount(), 0);
    // The empty block carries a hash of 0, which shows that the fixed part is written even without
    // properties.
    EXPECT_EQ(emptyView.GetHash(), 0u);
    // Clearing a view detaches it without freeing the block.
    view.Clear(true);
    EXPECT_EQ(view.GetPropertyCount(), 0);
    // After the detachment the view is an ordinary empty sheet that manages its own memory again.
    EXPECT_TRUE(view.OwnsMemory());
    ThreadSharedObject::ReleaseAndDelete(sheet);
}
} // namespace
