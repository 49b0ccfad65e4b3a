/*
 * Tests the order in which a shader property's value is found: built-in values for built-in names,
 * then the material sheet, the global sheet and a default. The fixture fills the sources with
 * distinct numbers, so a result's value shows where it came from, and the reported source is
 * compared as well. Results point into the sources, which must stay alive while they are read.
 * Textures have more rules: an id of zero or a wrong dimension disqualifies an entry, and an entry
 * can name a built-in fallback texture.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertyResolve.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// A property sheet reduced to what resolution reads.
class FakeSheet : public ShaderPropertyLookup
{
public:
    // Keyed by the name's index. Floats, vectors and matrices are held as arrays, so that their
    // element counts can be reported.
    std::map<int32_t, std::vector<float>> floats;
    std::map<int32_t, std::vector<Vector4f>> vectors;
    std::map<int32_t, std::vector<Matrix4x4f>> matrices;
    std::map<int32_t, TexturePropertyValue> textures;
    std::map<int32_t, ComputeBufferID> buffers;

    const void* FindPropertyValue(ShaderPropertyType type, FastPropertyName name, int32_t& count) const override
    {
        // Textures and buffers are single values and keep this count; the array types overwrite it
        // when an entry is found.
        count = 1;
        switch (type)
        {
        case kShaderPropertyFloat:
            return Find(floats, name, count);
        case kShaderPropertyVector:
            return Find(vectors, name, count);
        case kShaderPropertyMatrix:
            return Find(matrices, name, count);
        case kShaderPropertyTexture:
        {
            // The address of a map element stays valid while other entries are added, so the
            // pointer can be handed out until this entry is erased.
            auto it = textures.find(name.index);
            return it == textures.end() ? nullptr : &it->second;
        }
        case kShaderPropertyBuffer:
        {
            auto it = buffers.find(name.index);
            return it == buffers.end() ? nullptr : &it->second;
        }
        }
        return nullptr;
    }

private:
    template <class T>
    static const void* Find(const std::map<int32_t, std::vector<T>>& map, FastPropertyName name, int32_t& count)
    {
        auto it = map.find(name.index);
        // A miss leaves the count at the caller's 1 and returns null, which tells the resolver to
        // try its next source.
        if (it == map.end())
            return nullptr;
        // The global entry for id 2 holds 3.5 and 4.5, for example, so it gives count 2 and a
        // pointer to 3.5.
        count = static_cast<int32_t>(it->second.size());
        return it->second.data();
    }
};

// Sets the index directly instead of registering text, so that tests can use small ids, built-in
// ids and -1.
FastPropertyName Name(int32_t index)
{
    FastPropertyName name;
    name.index = index;
    return name;
}

// The top left element carries the number that tells one matrix from another; the rest is the
// identity.
Matrix4x4f Scale(float s)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = s;
    return m;
}

// Built-in names combine a kind flag with a slot number, so this one reads slot 70 of the built-in
// vectors.
constexpr int32_t kVectorTime = FastPropertyName::kBuiltinVector | 70;
constexpr int32_t kVectorLightColor0 = FastPropertyName::kBuiltinVector | 0;
constexpr int32_t kMatrixShadow0 = FastPropertyName::kBuiltinMatrix | 6;
constexpr int32_t kTextureWhite = FastPropertyName::kBuiltinTexture | 0;
constexpr int32_t kTextureBump = FastPropertyName::kBuiltinTexture | 7;

struct ResolveFixture : ::testing::Test
{
    // The braces zero the struct, so slots not set below, such as built-in texture 7, count as
    // unset.
    BuiltinShaderValues builtins{};
    FakeSheet material;
    FakeSheet global;
    // Indexed by texture dimension: kTexDim2D gives 902, kTexDim3D gives 903 and kTexDimCUBE gives
    // 904.
    TextureID defaults[kTexDimSlots] = {0, 0, 902, 903, 904, 905, 906};

    void SetUp() override
    {
        builtins.vectors[70] = Vector4f(0.5f, 10.0f, 20.0f, 30.0f);
        // Matrix i scales by i, so the value read back names the slot it came from.
        for (int i = 0; i < kBuiltinMatrixCount; ++i)
            builtins.matrices[i] = Scale(static_cast<float>(i));
        builtins.textures[0] = {77, 0, kTexDim2D, -1};
        builtins.textures[8] = {78, 0, kTexDimCUBE, -1};

        // Id 1 is in both sheets to show that the material wins, while id 2 is in the global sheet
        // alone.
        material.floats[1] = {1.5f};
        global.floats[1] = {2.5f};
        global.floats[2] = {3.5f, 4.5f};
        material.vectors[1] = {Vector4f(1, 2, 3, 4)};
        global.vectors[3] = {Vector4f(5, 6, 7, 8)};
        global.matrices[4] = {Scale(9.0f)};
        // An entry that exists but holds 0, placed in front of a usable global one.
        material.buffers[5] = 0;
        global.buffers[5] = 55;
        material.buffers[6] = 66;
    }
};
} // namespace

TEST_F(ResolveFixture, FloatsVectorsMatricesAndBuffersBySource)
{
    struct FloatCase
    {
        int32_t id;
        float value;
        int32_t count;
        ShaderPropertySource source;
    };
    // A float asked for under a built-in vector's name gets the vector's x, which is 0.5 for slot
    // 70. Built-in matrix and texture names have no float form and give the default, 0. The index
    // -1 has a source of its own, so callers can tell a missing name from a missing value.
    const FloatCase floats[] = {
        {1, 1.5f, 1, kPropertyFromFirstSheet},         {2, 3.5f, 2, kPropertyFromSecondSheet},
        {kVectorTime, 0.5f, 1, kPropertyFromBuiltin},  {-1, 0.0f, 1, kPropertyNoName},
        {9, 0.0f, 1, kPropertyDefault},                {kMatrixShadow0, 0.0f, 1, kPropertyDefault},
        {kTextureWhite, 0.0f, 1, kPropertyDefault},
    };
    for (const FloatCase& c : floats)
    {
        const ResolvedShaderProperty<float> r = ResolveFloatProperty(Name(c.id), &material, &global, builtins);
        EXPECT_EQ(*r.value, c.value) << c.id;
        EXPECT_EQ(r.count, c.count) << c.id;
        EXPECT_EQ(r.source, c.source) << c.id;
    }

    ResolvedShaderProperty<Vector4f> v = ResolveVectorProperty(Name(1), &material, &global, builtins);
    EXPECT_EQ(v.source, kPropertyFromFirstSheet);
    EXPECT_EQ(v.value->w, 4.0f);
    v = ResolveVectorProperty(Name(3), &material, &global, builtins);
    EXPECT_EQ(v.source, kPropertyFromSecondSheet);
    EXPECT_EQ(v.value->x, 5.0f);
    v = ResolveVectorProperty(Name(kVectorLightColor0), &material, &global, builtins);
    EXPECT_EQ(v.source, kPropertyFromBuiltin);
    // The result points straight at the built-in table and is not a copy. Starting at slot 0 it
    // spans 8 vectors.
    EXPECT_EQ(v.value, &builtins.vectors[0]);
    EXPECT_EQ(v.count, 8);
    // Both sheets may be null; the lookup then goes on to the default, a zero vector.
    v = ResolveVectorProperty(Name(9), nullptr, nullptr, builtins);
    EXPECT_EQ(v.source, kPropertyDefault);
    EXPECT_EQ(v.value->x + v.value->y + v.value->z + v.value->w, 0.0f);

    ResolvedShaderProperty<Matrix4x4f> m = ResolveMatrixProperty(Name(kMatrixShadow0), &material, &global, builtins);
    EXPECT_EQ(m.source, kPropertyFromBuiltin);
    // The shadow matrices form an array of 4 that starts at slot 6, hence also the scale of 6 in
    // the first one.
    EXPECT_EQ(m.count, 4);
    EXPECT_EQ(m.value->Get(0, 0), 6.0f);
    m = ResolveMatrixProperty(Name(4), &material, &global, builtins);
    EXPECT_EQ(m.source, kPropertyFromSecondSheet);
    EXPECT_EQ(m.value->Get(0, 0), 9.0f);
    // Neither id has a matrix: 1 is a float and a vector in the sheets, and the other is a
    // built-in vector. The default for matrices is the identity, not zero.
    for (int32_t id : {1, kVectorTime})
    {
        m = ResolveMatrixProperty(Name(id), &material, &global, builtins);
        EXPECT_EQ(m.source, kPropertyDefault) << id;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(m.value->Get(row, column), row == column ? 1.0f : 0.0f);
    }

    // A buffer entry of 0 does not count.
    struct BufferCase
    {
        int32_t id;
        ComputeBufferID value;
        ShaderPropertySource source;
    };
    // Id 5 is 0 in the material and 55 in the global sheet, so the global value is taken.
    const BufferCase buffers[] = {{5, 55, kPropertyFromSecondSheet},
                                  {6, 66, kPropertyFromFirstSheet},
                                  {7, 0, kPropertyDefault},
                                  {-1, 0, kPropertyNoName}};
    for (const BufferCase& c : buffers)
    {
        const ResolvedShaderProperty<ComputeBufferID> r =
            ResolveBufferProperty(Name(c.id), &material, &global, builtins);
        EXPECT_EQ(*r.value, c.value) << c.id;
        EXPECT_EQ(r.source, c.source) << c.id;
    }
}

TEST_F(ResolveFixture, TexturesNeedAnIdAndTheWantedDimension)
{
    FastPropertyName white;
    white.index = kTextureWhite;
    // The fields are the id, the actual dimension, the required dimension, the fallback name and
    // three companion indices, which are -1 here.
    material.textures[1] = {11, kTexDim2D, kTexDimAny, white, -1, -1, -1};      // set
    material.textures[2] = {0, kTexDim2D, kTexDimAny, white, -1, -1, -1};       // unset, falls back to "white"
    material.textures[3] = {13, kTexDimCUBE, kTexDimAny, white, -1, -1, -1};    // wrong dimension for 2D
    material.textures[4] = {0, kTexDim2D, kTexDimAny, Name(kTextureBump), -1, -1, -1}; // fallback slot unset
    // Same id as the material entry above, whose own texture and fallback are both unset, so this
    // entry can answer.
    global.textures[4] = {44, kTexDim2D, kTexDimAny, Name(-1), -1, -1, -1};
    material.textures[5] = {0, kTexDim3D, kTexDimAny, Name(-1), -1, -1, -1};

    struct Case
    {
        int32_t id;
        int32_t wanted;
        TextureID texture;
        ShaderPropertySource source;
    };
    // Take id 3, a cube texture: asked for as 2D it is passed over and its fallback "white" gives
    // 77, while asked for as a cube it gives 13. Id 1 asked for as a cube fails twice, since both
    // the entry and "white" are 2D, and ends at the default for cubes, 904. kTexDimAny accepts
    // whatever dimension is found.
    const Case cases[] = {
        {1, kTexDim2D, 11, kPropertyFromFirstSheet},
        {1, kTexDimAny, 11, kPropertyFromFirstSheet},
        {1, kTexDimCUBE, 904, kPropertyDefault}, // wrong dimension; "white" is 2D too
        {2, kTexDim2D, 77, kPropertyFromBuiltin},
        {3, kTexDim2D, 77, kPropertyFromBuiltin},
        {3, kTexDimCUBE, 13, kPropertyFromFirstSheet},
        {4, kTexDim2D, 44, kPropertyFromSecondSheet},
        {5, kTexDim3D, 903, kPropertyDefault},
        {kTextureWhite, kTexDim2D, 77, kPropertyFromBuiltin},
        {kTextureWhite, kTexDimCUBE, 904, kPropertyDefault},
        {FastPropertyName::kBuiltinTexture | 8, kTexDimAny, 78, kPropertyFromBuiltin},
        {kTextureBump, kTexDim2D, 902, kPropertyDefault},
        {-1, kTexDim2D, 902, kPropertyNoName},
        {kVectorTime, kTexDim2D, 902, kPropertyDefault},
    };
    for (const Case& c : cases)
    {
        const ResolvedShaderTexture r =
            ResolveTextureProperty(Name(c.id), c.wanted, &material, &global, builtins, defaults);
        // The id and the wanted dimension are both printed on failure, because several rows share
        // an id.
        EXPECT_EQ(r.textureID, c.texture) << c.id << " " << c.wanted;
        EXPECT_EQ(r.source, c.source) << c.id << " " << c.wanted;
    }
    // Without the texture module's table the default is id 0.
    EXPECT_EQ(ResolveTextureProperty(Name(9), kTexDim2D, &material, &global, builtins, nullptr).textureID, 0u);
}
