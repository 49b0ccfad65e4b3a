/*
 * Checks the registry that turns shader property names into integer ids, and the writing of time
 * and colour-space values into the built-in vectors. Built-in names have fixed ids tagged with
 * their kind, while user names are numbered from 0 as they are first seen. The expected numbers
 * therefore depend on an empty registry and on the order of registrations, which is why the
 * fixture rebuilds it around each test. The tests of time values need no registry and stand
 * outside the fixture.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Every test starts with an empty registry, as after process start-up.
class FastPropertyNameTest : public ::testing::Test
{
protected:
    // Cleaning first drops names that earlier tests in the same process left behind, so the first
    // user name gets 0 again.
    void SetUp() override
    {
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
    }
    void TearDown() override { CleanupPropertyNameRegistry(); }

    // Looking up an unknown name registers it, so even a call inside an expectation can use up the
    // next number.
    static int32_t Id(const char* name)
    {
        FastPropertyName id;
        id.Init(name);
        return id.index;
    }
};
} // namespace

TEST_F(FastPropertyNameTest, BuiltinNamesGetKindTaggedIdsAndCanonicalNames)
{
    // The top two bits of an id tell the kind and the rest is the index in that kind's table:
    // 0x40000000 for vectors, 0x80000000 for matrices, 0xC0000000 for textures. _Time is vector
    // 70, hence 0x40000000 | 70. Ids are compared unsigned because matrix and texture ids are
    // negative as int32_t.
    struct Case
    {
        const char* name;
        uint32_t id;
        // An alias shares the id of its canonical name, so GetName gives back the canonical
        // spelling and not the one passed to Init.
        const char* canonical;
    };
    const Case cases[] = {
        {"_Time", 0x40000000u | 70, "_Time"},
        {"glstate_light2_diffuse", 0x40000000u | 2, "kavel_LightColor2"},
        {"kavel_LightColor", 0x40000000u | 0, "kavel_LightColor0"},
        {"kavel_CameraWorldClipPlanes", 0x40000000u | 88, "kavel_CameraWorldClipPlanes0"},
        {"kavel_StereoEyeIndex", 0x40000000u | 122, "kavel_StereoEyeIndex"},
        {"_World2Shadow2", 0x80000000u | 8, "kavel_WorldToShadow2"},
        {"_LightMatrix0", 0x80000000u | 15, "kavel_WorldToLight"},
        {"kavel_ProbeVolumeWorldToObject", 0x80000000u | 18, "kavel_ProbeVolumeWorldToObject"},
        {"white", 0xC0000000u | 0, "white"},
        {"kavel_ProbeVolumeSH", 0xC0000000u | 24, "kavel_ProbeVolumeSH"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FastPropertyName id;
        id.Init(c.name);
        EXPECT_EQ(static_cast<uint32_t>(id.index), c.id);
        EXPECT_TRUE(id.IsBuiltin());
        EXPECT_FALSE(id.IsUserProperty());
        EXPECT_STREQ(id.GetName(), c.canonical);
    }
    // Built-ins take no user numbers.
    EXPECT_EQ(Id("_MainTex"), 0);
}

TEST_F(FastPropertyNameTest, ArrayBasesSetTheirSizes)
{
    struct Case
    {
        bool vector;
        int32_t index;
        int32_t size;
    };
    // Only the first index of an array reports its length. Vector 0 starts an array of 8, but
    // vector 1, inside it, reports 1 like a single value. Vectors -1 and 123 and matrix 19 report
    // 0.
    const Case cases[] = {{true, 0, 8},  {true, 8, 8},  {true, 16, 8}, {true, 24, 8},  {true, 45, 4},
                          {true, 53, 4}, {true, 88, 6}, {true, 1, 1},  {true, 70, 1},  {false, 6, 4},
                          {false, 7, 1}, {false, 0, 1}, {true, 123, 0}, {false, 19, 0}, {true, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.vector ? GetBuiltinVectorArraySize(c.index) : GetBuiltinMatrixArraySize(c.index), c.size)
            << c.vector << " " << c.index;
}

TEST_F(FastPropertyNameTest, TableLookupsResolveAliasesAndRejectOtherTablesNames)
{
    int32_t index = -1;
    EXPECT_TRUE(GetBuiltinPerObjectMatrixIndex("_Object2World", index));
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(GetBuiltinPerObjectMatrixName(index), "kavel_ObjectToWorld");
    EXPECT_TRUE(GetBuiltinVectorIndex("glstate_light3_spotDirection", index));
    EXPECT_EQ(index, 19);
    EXPECT_TRUE(GetBuiltinMatrixIndex("kavel_World2Shadow", index));
    EXPECT_EQ(index, 6);
    EXPECT_TRUE(GetBuiltinTextureIndex("bump", index));
    EXPECT_EQ(index, 7);
    // A marker value: a failed table lookup must leave the output as it was, so -7 has to survive
    // all the calls below.
    index = -7;
    EXPECT_FALSE(GetBuiltinVectorIndex("white", index));
    EXPECT_FALSE(GetBuiltinTextureIndex("_Time", index));
    EXPECT_FALSE(GetBuiltinMatrixIndex("", index));
    EXPECT_FALSE(GetBuiltinPerObjectMatrixIndex("glstate_matrix_mvp2", index));
    EXPECT_EQ(index, -7);
    // An index without an entry gives null, not an empty string.
    EXPECT_EQ(GetBuiltinTextureName(25), nullptr);
    EXPECT_EQ(GetBuiltinMatrixName(-1), nullptr);
    // Every canonical name finds its own index.
    for (int32_t i = 0; i < kBuiltinVectorCount; ++i)
        EXPECT_TRUE(GetBuiltinVectorIndex(GetBuiltinVectorName(i), index) && index == i) << i;
    for (int32_t i = 0; i < kBuiltinMatrixCount; ++i)
        EXPECT_TRUE(GetBuiltinMatrixIndex(GetBuiltinMatrixName(i), index) && index == i) << i;
    for (int32_t i = 0; i < kBuiltinTextureCount; ++i)
        EXPECT_TRUE(GetBuiltinTextureIndex(GetBuiltinTextureName(i), index) && index == i) << i;
}

TEST_F(FastPropertyNameTest, UserNamesAreNumberedInFirstRegistrationOrder)
{
    // The per-object matrices are no id kind.
    EXPECT_EQ(Id("glstate_matrix_mvp"), 0);
    EXPECT_EQ(Id("_Color"), 1);
    EXPECT_EQ(Id("glstate_matrix_mvp"), 0);
    // A built-in lookup in between uses no number, so _color below gets 2. It is a different
    // property from _Color, as names are case-sensitive.
    EXPECT_EQ(Id("_Time"), 0x40000000 | 70);
    EXPECT_EQ(Id("_Color"), 1);
    EXPECT_EQ(Id("_color"), 2);
    FastPropertyName color;
    color.index = 1;
    EXPECT_STREQ(color.GetName(), "_Color");
    // Names are copied: the caller's buffer may change afterwards.
    char buffer[] = "_Buffer";
    EXPECT_EQ(Id(buffer), 3);
    // Same length as _Buffer, so the copy with its terminator just fits the array.
    std::strcpy(buffer, "_Other!");
    FastPropertyName copied;
    copied.index = 3;
    EXPECT_STREQ(copied.GetName(), "_Buffer");
}

TEST_F(FastPropertyNameTest, UnknownIdsAreNonInit)
{
    Id("_A");
    // Only user id 0 exists here. -1 is an unset id, 1 is one past the last name, and 0x3FFFFFFF
    // is the largest number with no kind bits.
    for (int32_t index : {-1, 1, 0x3FFFFFFF})
    {
        FastPropertyName id;
        id.index = index;
        EXPECT_STREQ(id.GetName(), "<noninit>") << index;
    }
    FastPropertyName a;
    a.Init("_A");
    FastPropertyName time;
    time.Init("_Time");
    CleanupPropertyNameRegistry();
    // Ids keep their numbers; only built-in names are still known.
    EXPECT_EQ(a.index, 0);
    EXPECT_STREQ(a.GetName(), "<noninit>");
    EXPECT_STREQ(time.GetName(), "_Time");
}

TEST_F(FastPropertyNameTest, TextureCompanionsAreTheTextureNameWithItsSuffix)
{
    FastPropertyName tex, black, unknown;
    tex.Init("_MainTex");
    black.Init("black"); // a built-in texture goes by its canonical name
    // A number nobody registered. Its name reads as the placeholder, and the suffix is appended to
    // that text like to any other.
    unknown.index = 0x3FFF;
    struct Case
    {
        FastPropertyName texture;
        int32_t which;
        const char* expected; // null: no id
    };
    // The selector picks the suffix: 0 for _ST, 1 for _TexelSize, 2 for _HDR. Anything outside 0
    // to 2 gives an id of -1.
    const Case cases[] = {
        {tex, 0, "_MainTex_ST"},        {tex, 1, "_MainTex_TexelSize"}, {tex, 2, "_MainTex_HDR"},
        {tex, 3, nullptr},              {tex, -1, nullptr},             {black, 0, "black_ST"},
        {unknown, 0, "<noninit>_ST"},
    };
    // Twice: the second answer comes from what the registry remembered.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const Case& c : cases)
        {
            // Registers the expected name before the companion is asked for, so equal ids show
            // that both go through the same registry and no second entry is made.
            const int32_t expected = c.expected != nullptr ? Id(c.expected) : -1;
            EXPECT_EQ(GetTextureCompanionName(c.texture, c.which).index, expected) << c.expected << " " << pass;
        }
    }

    // A new registry numbers names anew and remembers nothing of the old one.
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    FastPropertyName first;
    // _Other now gets id 0, which was _MainTex before. Companions remembered by id across the
    // clean-up would answer _MainTex_ST here.
    first.Init("_Other");
    const FastPropertyName companion = GetTextureCompanionName(first, 0);
    EXPECT_STREQ(companion.GetName(), "_Other_ST");
    EXPECT_EQ(companion.index, Id("_Other_ST"));
}

TEST_F(FastPropertyNameTest, RequestsBeforeStartUpResolveInQueueOrder)
{
    CleanupPropertyNameRegistry();
    FastPropertyName first, builtin, second, again;
    // Without a registry, Init leaves the index at -1 and queues the request. Start-up later
    // writes the index into these same objects, so they must stay alive and in place until then.
    first.Init("_Queued1");
    builtin.Init("_SinTime");
    second.Init("_Queued2");
    again.Init("_Queued1");
    for (const FastPropertyName* id : {&first, &builtin, &second, &again})
        EXPECT_EQ(id->index, -1);
    InitializePropertyNameRegistry();
    // Numbers follow the queue: _Queued1 gets 0, the built-in takes none, _Queued2 gets 1, and the
    // repeated _Queued1 shares 0.
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(builtin.index, 0x40000000 | 71);
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(again.index, 0);
    // The queue was emptied: a second start-up pass resolves nothing twice.
    InitializePropertyNameRegistry();
    // Getting 2 shows that the second pass also kept names 0 and 1 instead of starting over.
    EXPECT_EQ(Id("_Queued3"), 2);
}

TEST_F(FastPropertyNameTest, NameHashIsMaskedCrc32AndFindsTheLastMatchInNameOrder)
{
    // CRC-32 check value of "123456789" is 0xCBF43926.
    EXPECT_EQ(ComputePropertyNameHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    EXPECT_EQ(ComputePropertyNameHash(""), 0u);

    FastPropertyName out;
    // Starts at a valid-looking 5 because a failed hash lookup overwrites the output with -1,
    // unlike the table lookups, which leave it alone.
    out.index = 5;
    FindPropertyIdByNameHash(ComputePropertyNameHash("_Color"), out);
    EXPECT_EQ(out.index, -1);

    const int32_t color = Id("_Color");
    const int32_t time = Id("_Time");
    FindPropertyIdByNameHash(ComputePropertyNameHash("_Color"), out);
    EXPECT_EQ(out.index, color);
    FindPropertyIdByNameHash(ComputePropertyNameHash("_Time"), out);
    EXPECT_EQ(out.index, time);

    // Two names with one 28-bit hash, from six-letter names (digits alone
    // vary too few bits of the linear CRC to ever collide).
    std::string low, high;
    // Maps each hash to the first name found with it.
    std::unordered_map<uint32_t, std::string> seen;
    // 400000 names spread over 2^28 hash values should give about 400000² / 2^29, or roughly 300,
    // colliding pairs, so the search normally ends long before the limit.
    for (uint32_t i = 0; i < 400000 && low.empty(); ++i)
    {
        std::string name = "_";
        // The odd multiplier scatters neighbouring values of i, so all six letters vary. Six
        // base-26 digits keep only v modulo 26^6.
        for (uint32_t v = i * 2654435761u, k = 0; k < 6; ++k, v /= 26)
            name += static_cast<char>('a' + v % 26);
        auto [it, added] = seen.emplace(ComputePropertyNameHash(name.c_str()), name);
        // Two values of v can spell the same name, which is a repeat and not a collision.
        if (!added && it->second != name)
        {
            // Sorted by text, so the test doesn't depend on which of the two names the search met
            // first.
            low = std::min(it->second, name);
            high = std::max(it->second, name);
        }
    }
    ASSERT_FALSE(low.empty());
    // Registered high first: the match order is the names' order, not the ids'.
    const int32_t highId = Id(high.c_str());
    // Both names now share one hash, and low has the larger id.
    Id(low.c_str());
    FindPropertyIdByNameHash(ComputePropertyNameHash(low.c_str()), out);
    EXPECT_EQ(out.index, highId);

    CleanupPropertyNameRegistry();
    FindPropertyIdByNameHash(ComputePropertyNameHash("_Color"), out);
    EXPECT_EQ(out.index, -1);
}

TEST(BuiltinTimeValues, TimeDeltasAndColorSpaces)
{
    BuiltinShaderValues values{};
    // Time 10, frame delta 0, smoothed delta 1, gamma.
    WriteBuiltinTimeAndColorSpaceValues(values, 10.0f, 0.0f, 1.0f, 0);
    // Captures values by reference, so the same check also serves after the vectors are rewritten
    // below.
    auto expectVector = [&](int index, Vector4f expected) {
        const Vector4f& v = values.vectors[index];
        EXPECT_FLOAT_EQ(v.x, expected.x) << GetBuiltinVectorName(index);
        EXPECT_FLOAT_EQ(v.y, expected.y) << GetBuiltinVectorName(index);
        EXPECT_FLOAT_EQ(v.z, expected.z) << GetBuiltinVectorName(index);
        EXPECT_FLOAT_EQ(v.w, expected.w) << GetBuiltinVectorName(index);
    };
    // Holds t/20, t, 2t and 3t. The sine and cosine vectors use t/8, t/4, t/2 and t, and vector 73
    // holds t to 4t, each modulo pi.
    expectVector(70, Vector4f(0.5f, 10.0f, 20.0f, 30.0f));
    expectVector(71, Vector4f(std::sin(1.25f), std::sin(2.5f), std::sin(5.0f), std::sin(10.0f)));
    expectVector(72, Vector4f(std::cos(1.25f), std::cos(2.5f), std::cos(5.0f), std::cos(10.0f)));
    expectVector(73, Vector4f(std::fmod(10.0f, 3.1415927f), std::fmod(20.0f, 3.1415927f), std::fmod(30.0f, 3.1415927f),
                              std::fmod(40.0f, 3.1415927f)));
    // Each delta is paired with its reciprocal after limiting: 0 is raised to 0.005, giving 200,
    // and 1 is lowered to 0.2, giving 5. A zero delta therefore never reaches the division.
    expectVector(74, Vector4f(0.005f, 200.0f, 0.2f, 5.0f));
    expectVector(84, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    expectVector(85, Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
    expectVector(86, Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
    expectVector(97, Vector4f(0.2209163f, 0.2209163f, 0.2209163f, 1.0f - 0.2209163f));

    WriteBuiltinTimeAndColorSpaceValues(values, 0.0f, 0.05f, 0.1f, 1);
    expectVector(70, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // Both deltas lie within the limits and pass unchanged: 1/0.05 is 20 and 1/0.1 is 10.
    expectVector(74, Vector4f(0.05f, 20.0f, 0.1f, 10.0f));
    // 0.214 is the linear value of sRGB 0.5. Only the colour channels are converted; w stays 0.5,
    // as it stays 2 in the next vector.
    expectVector(84, Vector4f(0.21404114f, 0.21404114f, 0.21404114f, 0.5f));
    expectVector(85, Vector4f(4.5947938f, 4.5947938f, 4.5947938f, 2.0f));
    expectVector(86, Vector4f(0.0396819152f, 0.4580218f, 0.0060965395f, 1.0f));
    expectVector(97, Vector4f(0.039999984f, 0.039999984f, 0.039999984f, 1.0f - 0.039999984f));
    // Any other colour space value (-1 before the player settings exist) is gamma.
    WriteBuiltinTimeAndColorSpaceValues(values, 0.0f, 0.05f, 0.1f, -1);
    expectVector(84, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(BuiltinTimeValues, PerFrameValuesGoToTheCurrentDevice)
{
    // Nothing to write into without a device.
    SetGfxDevice(nullptr);
    SetBuiltinTimeAndColorSpaceValues(10.0f);

    // No time manager here: the deltas count as 0, the colour space as gamma.
    FakeThreadableDevice device;
    SetGfxDevice(&device);
    SetBuiltinTimeAndColorSpaceValues(10.0f);
    const Vector4f& time = device.GetBuiltinValues().vectors[70];
    EXPECT_EQ(time.x, 0.5f);
    EXPECT_EQ(time.w, 30.0f);
    // A delta of 0 raised to 0.005, as above.
    EXPECT_EQ(device.GetBuiltinValues().vectors[74].y, 200.0f);
    EXPECT_EQ(device.GetBuiltinValues().vectors[84].x, 0.5f);
    // The device is local to this test, so the global pointer must not outlive it.
    SetGfxDevice(nullptr);
}
