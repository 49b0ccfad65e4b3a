/*
 * Checks, word by word, the stream a GpuProgramParameters layout prepares from two property
 * sheets, built-in values and default textures. A test fills the sheets, builds a layout, calls
 * Finish and compares what Prepare returns with a hand-built Words list. The stream holds the
 * loose values, one value section for each constant buffer, the texture bindings, the buffer
 * bindings and a final word. Later tests compare a layout that has been used before with a fresh
 * one, so places remembered from earlier sheets must not show in the output.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The same text gives the same id within a test, which the expectations rely on. The fixture
// rebuilds the registry for each test, so an id must not be kept in a static or carried over to
// another test.
FastPropertyName PropName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Sixteen consecutive values, so an element moved or transposed changes the words: Sequence(10.0f)
// holds 10 to 25 in the order of operator[].
Matrix4x4f Sequence(float first)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = first + static_cast<float>(i);
    return m;
}

// The expected prepared buffer, word by word.
struct Words
{
    std::vector<uint32_t> words;

    Words& Word(uint32_t word)
    {
        words.push_back(word);
        return *this;
    }
    // The count goes in the upper sixteen bits and the index in the lower: Header(4, 0) is
    // 0x00040000 and Header(1, 2) is 0x00010002. The index must stay below 0x10000 or it would run
    // into the count. With a count of at least one a header is 0x10000 or more, so it can't be
    // mistaken for the 0xFFFF that ends a value section.
    Words& Header(uint32_t count, uint32_t index) { return Word(count << 16 | index); }
    Words& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
        {
            uint32_t bits;
            // Copies the bit pattern instead of converting the number, since the stream is
            // compared as integers: 1.0f becomes 0x3F800000. This also tells 0 from negative 0,
            // which a float comparison would not.
            std::memcpy(&bits, &value, 4);
            Word(bits);
        }
        return *this;
    }
    Words& Matrix(const Matrix4x4f& m)
    {
        for (int i = 0; i < 16; ++i)
            Floats({m[i]});
        return *this;
    }
    Words& Zeros(int count)
    {
        for (int i = 0; i < count; ++i)
            Word(0);
        return *this;
    }
    // One texture binding is three words, twelve bytes. The signed values are converted modulo
    // 2^32, so a sampler slot of -1 is expected as 0xFFFFFFFF.
    Words& Binding(int32_t unit, int32_t slot, TextureID id)
    {
        return Word(static_cast<uint32_t>(unit)).Word(static_cast<uint32_t>(slot)).Word(id);
    }
};

// Uses memcpy so the source needs no alignment for words, as callers pass pointers into a byte
// array. The size is divided by four and rounded down, so up to three bytes at the end are left
// out of the words.
std::vector<uint32_t> ToWords(const uint8_t* bytes, size_t size)
{
    std::vector<uint32_t> words(size / 4);
    std::memcpy(words.data(), bytes, words.size() * 4);
    return words;
}

// Keeps the order of the list, so comparing the result checks the order of registration as well as
// the members.
std::vector<int32_t> Ids(const GpuProgramParameters::NamesList& names)
{
    std::vector<int32_t> ids;
    for (FastPropertyName name : names)
        ids.push_back(name.index);
    return ids;
}

// A device that keeps the textures bound through it.
class TextureRecordingDevice : public FakeThreadableDevice
{
public:
    // Copies the bindings, so a test can read them after the call has returned. The counter tells
    // a call with no textures from no call at all, which the vector alone can't show.
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures) override
    {
        boundStage = stage;
        bound.assign(textures, textures + count);
        ++setTexturesCalls;
    }
    ShaderType boundStage = kShaderNone;
    std::vector<GfxTextureBinding> bound;
    int setTexturesCalls = 0;
};

// Indexed by texture dimension, with a different id in each slot from the third on, so a bound id
// shows which default was chosen: an unset 2D texture is expected as 902 and a cube as 904.
const TextureID kDefaultTextures[kTexDimSlots] = {0, 0, 902, 903, 904, 905, 906};

// The two sheets are passed in lookup order, material before global. The device holds the built-in
// values that some tests fill and expect in the stream.
struct GpuProgramParametersTest : ::testing::Test
{
    FakeThreadableDevice device;
    ShaderPropertySheet material{kMemShader};
    ShaderPropertySheet global{kMemShader};

    void SetUp() override
    {
        // Clearing the registry first drops ids left by whatever ran before in this process, so
        // each test starts from the same names.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        SetGfxDevice(&device);
        SetDefaultTextureIDTable(kDefaultTextures);
    }
    void TearDown() override
    {
        // Takes the pointers back while the device still exists: gtest destroys the fixture, and
        // with it the device member, after TearDown has returned.
        SetDefaultTextureIDTable(nullptr);
        SetGfxDevice(nullptr);
        CleanupPropertyNameRegistry();
    }

    std::vector<uint32_t> Prepare(const GpuProgramParameters& layout, int64_t patchBase = 0,
                                  DisplayListPatchLists* patches = nullptr, bool* needsPatching = nullptr)
    {
        return PrepareFrom(layout, &material, &global, patchBase, patches, needsPatching);
    }
    // Returns the words of the first PrepareValues call. Without patch lists it prepares a second
    // time, so one call to this helper leaves the layout used twice. A fresh layout therefore
    // still yields the output of its first preparation, and the second run already compares a used
    // layout with it.
    std::vector<uint32_t> PrepareFrom(const GpuProgramParameters& layout, const ShaderPropertySheet* first,
                                      const ShaderPropertySheet* second, int64_t patchBase = 0,
                                      DisplayListPatchLists* patches = nullptr, bool* needsPatching = nullptr)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_initialized(4, 0xAB); // what the destination held before is kept
        layout.PrepareValues(first, second, bytes, patchBase, patches, needsPatching);
        EXPECT_EQ(bytes[0], 0xAB);
        // GetPreparedSize is an upper bound, not the exact size: a skipped constant buffer, for
        // one, writes less than is counted for it. The four prefix bytes aren't part of it.
        EXPECT_LE(bytes.size() - 4, static_cast<size_t>(layout.GetPreparedSize()));
        if (patches == nullptr)
        {
            // A destination that has the room already writes the same.
            dynamic_array<uint8_t> roomy(kMemTempAlloc);
            // The first array has no reservation and may grow while it is written; this one has
            // room for the prefix and the bound from the start.
            roomy.reserve(4 + static_cast<size_t>(layout.GetPreparedSize()));
            roomy.resize_initialized(4, 0xAB);
            layout.PrepareValues(first, second, roomy);
            EXPECT_EQ(roomy.size(), bytes.size());
            EXPECT_EQ(ToWords(roomy.data(), roomy.size()), ToWords(bytes.data(), bytes.size()));
        }
        // Leaves out the prefix, so word 0 is the first header or end word.
        return ToWords(bytes.data() + 4, bytes.size() - 4);
    }
};
} // namespace

TEST_F(GpuProgramParametersTest, FinishSortsEachListAndCountsFloatsVectorsMatrices)
{
    // The parameters are added out of order so that the sort has work to do. A constant buffer
    // argument of -1 puts a parameter in the layout's own list; an index returned by
    // AddConstantBuffer puts it in that buffer.
    GpuProgramParameters layout;
    layout.AddVectorParam("_V4", 0, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_F1", 1, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddMatrixParam("_M4", 2, 0, kGpuParamFloat, 4, 4, -1, nullptr);
    layout.AddVectorParam("_V2", 3, 0, kGpuParamInt, 2, -1, nullptr);
    layout.AddValueParam("_R4", 9, 4, kGpuParamFloat, 4, 4, -1, 0, nullptr); // four rows, no matrix flag
    layout.AddVectorParam("_F2", 4, 3, kGpuParamFloat, 1, -1, nullptr);
    layout.AddMatrixParam("_M3", 5, 0, kGpuParamFloat, 3, 3, -1, nullptr);
    const int32_t cb = layout.AddConstantBuffer(PropName("CB"), 64, 0);
    layout.AddMatrixParam("_CbM", 0, 0, kGpuParamFloat, 4, 4, cb, nullptr);
    layout.AddVectorParam("_CbF", 64, 0, kGpuParamFloat, 1, cb, nullptr);
    layout.Finish();

    // _M4 was added before _R4 and both are 4 by 4, so the missing matrix flag alone puts _R4
    // ahead. _F1 and _F2 have equal keys, as the array size of 3 plays no part, and stay in the
    // order added.
    std::vector<int32_t> order;
    for (const GpuProgramValueParam& param : layout.GetValueParams())
        order.push_back(param.name.index);
    // Rows, then columns, then unflagged before matrices; equal keys keep their order.
    const std::vector<int32_t> expected = {PropName("_F1").index, PropName("_F2").index, PropName("_V2").index,
                                           PropName("_V4").index, PropName("_M3").index, PropName("_R4").index,
                                           PropName("_M4").index};
    EXPECT_EQ(order, expected);
    // Parameters are counted, not array elements: _F2 with three elements is one float. _R4 counts
    // as a matrix by its rows though it lacks the flag, which gives three with _M3 and _M4.
    EXPECT_EQ(layout.GetFloatCount(), 2);
    EXPECT_EQ(layout.GetVectorCount(), 2);
    EXPECT_EQ(layout.GetMatrixCount(), 3);

    // A constant buffer is sorted and counted apart from the loose parameters: _CbM was added
    // first, yet _CbF now stands at index 0.
    const GpuProgramConstantBuffer& buffer = layout.GetConstantBuffers()[0];
    EXPECT_EQ(buffer.params[0].name, PropName("_CbF"));
    EXPECT_EQ(buffer.floatCount, 1);
    EXPECT_EQ(buffer.vectorCount, 0);
    EXPECT_EQ(buffer.matrixCount, 1);
}

TEST_F(GpuProgramParametersTest, PreparedSizeIsTheUpperBoundOfEverySection)
{
    // The numbers beside the calls are bytes: a header of 4 and the values. An array size of 0
    // counts as one element. A float takes 4 bytes an element, so _F4 needs 4 + 16; a vector takes
    // 16 whatever its width, so _V3 with two components and three elements needs 4 + 48.
    GpuProgramParameters layout;
    layout.AddVectorParam("_F0", 0, 0, kGpuParamFloat, 1, -1, nullptr);    // 8
    layout.AddVectorParam("_F4", 0, 4, kGpuParamFloat, 1, -1, nullptr);    // 4 + 16
    layout.AddVectorParam("_V0", 0, 0, kGpuParamFloat, 4, -1, nullptr);    // 20
    layout.AddVectorParam("_V3", 0, 3, kGpuParamFloat, 2, -1, nullptr);    // 4 + 48
    layout.AddMatrixParam("_M0", 0, 0, kGpuParamFloat, 4, 4, -1, nullptr); // 68
    layout.AddMatrixParam("_M2", 0, 2, kGpuParamFloat, 4, 4, -1, nullptr); // 4 + 128, end word 4
    const int32_t cb = layout.AddConstantBuffer(PropName("CB"), 16, 0);
    layout.AddVectorParam("_CbF", 0, 0, kGpuParamFloat, 1, cb, nullptr); // 8, end word 4
    const int32_t skipped = layout.AddConstantBuffer(PropName("Skipped"), 16, 1);
    layout.AddVectorParam("_SkV", 0, 0, kGpuParamFloat, 4, skipped, nullptr); // 20, end word 4
    // The skip doesn't lower the bound: the 24 bytes of this buffer stay in the sum although it
    // writes just its end word.
    layout.SetConstantBufferSkip(skipped, true);
    layout.AddTextureParam("_T0", 0, -1, kTexDim2D, nullptr);
    layout.AddTextureParam("_T1", 1, -1, kTexDim2D, nullptr);
    layout.AddBufferParam("_B", 0, nullptr, -1, 0);
    // A layout that is not finished yet still never writes past its size.
    EXPECT_GE(layout.GetPreparedSize(), 304 + 12 + 24 + 2 * 12 + 20 + 8);
    // The returned words are dropped; what matters here is the size check inside PrepareFrom, run
    // before Finish has sorted and counted the lists.
    Prepare(layout);
    layout.Finish();
    // The loose values give 8 + 20 + 20 + 52 + 68 + 132 + 4 = 304, the two constant buffers 12 and
    // 24, the two textures 12 each and the buffer parameter 20. The last 8 are the texture count
    // and the final word.
    EXPECT_EQ(layout.GetPreparedSize(), 304 + 12 + 24 + 2 * 12 + 20 + 8);

    GpuProgramParameters empty;
    // The least a stream can hold: the end of the value section, a texture count of zero and the
    // final word, 12 bytes in all.
    empty.Finish();
    EXPECT_EQ(empty.GetPreparedSize(), 4 + 8);
    EXPECT_EQ(Prepare(empty), Words().Word(0xFFFF).Word(0).Word(0xFFFFFFFF).words);
}

TEST_F(GpuProgramParametersTest, PreparedValuesSectionBySection)
{
    const float pair[2] = {1.5f, 2.5f};
    material.SetArrayProperty(PropName("_Arr"), kShaderPropertyFloat, pair, 4, 2);
    material.SetFloat(PropName("_One"), 0, 3.0f);
    global.SetFloat(PropName("_G"), 0, 7.0f);
    material.SetVector(PropName("_V"), Vector4f(1, 2, 3, 4), 0);
    material.SetMatrix(PropName("_M"), Sequence(10.0f), 0);
    material.SetFloat(PropName("_CbF"), 0, 5.0f);
    material.SetBuffer(PropName("_Buf"), 44, 0);

    GpuProgramParameters layout;
    layout.AddVectorParam("_Arr", 0, 4, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_One", 1, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_Missing", 2, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_G", 3, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_V", 4, 0, kGpuParamFloat, 3, -1, nullptr);
    layout.AddMatrixParam("_M", 5, 0, kGpuParamFloat, 4, 4, -1, nullptr);
    layout.AddMatrixParam("_MissingM", 6, 0, kGpuParamFloat, 4, 4, -1, nullptr);
    // AddConstantBuffer runs first because its result is an argument, so CB0 has its index before
    // the parameter is added to it. Both buffers read _CbF; that its 5 turns up once shows the
    // skip at work.
    layout.AddVectorParam("_CbF", 0, 0, kGpuParamFloat, 1, layout.AddConstantBuffer(PropName("CB0"), 16, 0), nullptr);
    const int32_t skipped = layout.AddConstantBuffer(PropName("CB1"), 16, 1);
    layout.AddVectorParam("_CbF", 0, 0, kGpuParamFloat, 1, skipped, nullptr);
    layout.SetConstantBufferSkip(skipped, true);
    layout.AddBufferParam("_Buf", 3, nullptr, -1, 0);
    layout.AddBufferParam("_NoBuf", 4, nullptr, -1, 0);
    layout.Finish();

    Words expected;
    // The header carries the declared size of four, not the two elements found, so the length of
    // the entry doesn't depend on the sheet.
    expected.Header(4, 0).Floats({1.5f, 2.5f}).Zeros(2); // two of four elements, then zeros
    expected.Header(1, 1).Floats({3.0f});                // array size 0: one element
    expected.Header(1, 2).Zeros(1);                      // in neither sheet
    expected.Header(1, 3).Floats({7.0f});                // from the fallback sheet
    expected.Header(1, 4).Floats({1, 2, 3, 4});          // always four floats
    expected.Header(1, 5).Matrix(Sequence(10.0f));
    expected.Header(1, 6).Zeros(16); // a missing matrix is zeros too
    expected.Word(0xFFFF);
    // Each constant buffer has a value list of its own with its own end word. A skipped one still
    // writes that word, so the sections keep matching the buffers by position.
    expected.Header(1, 0).Floats({5.0f}).Word(0xFFFF);
    expected.Word(0xFFFF);                     // the skipped buffer
    expected.Word(0);                          // no textures
    // A pair is the place in the list of buffer parameters and the buffer id, so the first words
    // are 0 and 1 rather than the 3 and 4 given to AddBufferParam. A buffer found in neither sheet
    // is written as id 0.
    expected.Word(0).Word(44).Word(1).Word(0); // buffer pairs
    expected.Word(0xFFFFFFFF);
    EXPECT_EQ(Prepare(layout), expected.words);
}

TEST_F(GpuProgramParametersTest, ValuesComeFromTheFirstSheetHoldingTheNameAsTheParametersKind)
{
    // _Both is in the two sheets with different values, so the word written tells which sheet was
    // asked first.
    material.SetFloat(PropName("_Both"), 0, 1.0f);
    global.SetFloat(PropName("_Both"), 0, 2.0f);
    material.SetVector(PropName("_Kind"), Vector4f(9, 9, 9, 9), 0); // a vector does not serve a float
    global.SetFloat(PropName("_Kind"), 0, 3.0f);
    material.SetFloat(PropName("_OnlyFloat"), 0, 4.0f);
    global.SetVector(PropName("_V"), Vector4f(5, 6, 7, 8), 0);
    // Built-in values live in the device, at an index derived from the property id. Neither sheet
    // holds _Time here, so the words expected for it can't have come from a sheet.
    device.GetBuiltinValues().vectors[PropName("_Time").GetBuiltinIndex()] = Vector4f(10, 11, 12, 13);

    // Floats are added before vectors, which is the order Finish sorts into, so the expected
    // headers count up from 0 in the order of these calls.
    GpuProgramParameters layout;
    layout.AddVectorParam("_Both", 0, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_Kind", 1, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_Time", 2, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_OnlyFloat", 3, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_V", 4, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_Time", 5, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.Finish();

    Words expected;
    expected.Header(1, 0).Floats({1.0f});           // the material wins
    expected.Header(1, 1).Floats({3.0f});           // the global float, not the material's vector
    expected.Header(1, 2).Floats({10.0f});          // a float built-in is the vector's x
    expected.Header(1, 3).Zeros(4);                 // a float does not serve a vector
    expected.Header(1, 4).Floats({5, 6, 7, 8});     // from the global sheet
    expected.Header(1, 5).Floats({10, 11, 12, 13}); // the built-in store
    expected.Word(0xFFFF).Word(0).Word(0xFFFFFFFF);
    EXPECT_EQ(Prepare(layout), expected.words);
}

TEST_F(GpuProgramParametersTest, TextureBindingsBySource)
{
    material.SetTextureByID(PropName("_MainTex"), 500, kTexDim2D);
    material.SetTextureByID(PropName("_Cube"), 501, kTexDim2D); // not the dimension the program wants
    // Slot 0 of the built-in textures is the one read for the name white. Its id 77 is in no sheet
    // and no default, so binding 2 can't be confused with another source.
    device.GetBuiltinValues().textures[0] = {77, 0, kTexDim2D, -1};

    GpuProgramParameters layout;
    layout.AddTextureParam("_MainTex", 0, 3, kTexDim2D, nullptr);
    layout.AddTextureParam("_Unset", 1, -1, kTexDim2D, nullptr);
    layout.AddTextureParam("white", 2, -1, kTexDim2D, nullptr);
    layout.AddTextureParam("_Cube", 3, -1, kTexDimCUBE, nullptr);
    layout.Finish();

    Words expected;
    expected.Word(0xFFFF).Word(4);
    // Unit 1 is in no sheet and gets the 2D default 902. Unit 3 finds 501, but as a 2D texture
    // where a cube is asked for, so the cube default 904 is bound instead of the wrong kind.
    expected.Binding(0, 3, 500).Binding(1, -1, 902).Binding(2, -1, 77).Binding(3, -1, 904);
    expected.Word(0xFFFFFFFF);
    EXPECT_EQ(Prepare(layout), expected.words);

    // Without the texture module's table an unset texture binds id 0.
    SetDefaultTextureIDTable(nullptr);
    // Word 7 is the id of the second binding: the end word, the count, three words for _MainTex,
    // then unit, slot and id of _Unset at 5, 6 and 7.
    EXPECT_EQ(Prepare(layout)[7], 0u);
}

TEST_F(GpuProgramParametersTest, PatchListsMarkEveryValueReadFromAProperty)
{
    // _Other is set before _F so that _F is the second float in the material, which makes its
    // expected position 1 and not 0.
    material.SetFloat(PropName("_Other"), 0, 1.0f);
    material.SetFloat(PropName("_F"), 0, 2.0f);
    global.SetFloat(PropName("_G"), 0, 3.0f);
    material.SetTextureByID(PropName("_Tex"), 500, kTexDim2D);
    material.SetBuffer(PropName("_Buf"), 9, 0);

    GpuProgramParameters layout;
    layout.AddVectorParam("_F", 0, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_G", 1, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_Time", 2, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.AddMatrixParam("_Missing", 3, 0, kGpuParamFloat, 4, 4, -1, nullptr);
    layout.AddTextureParam("_Tex", 4, 2, kTexDim2D, nullptr);
    layout.AddTextureParam("_NoTex", 5, -1, kTexDim2D, nullptr);
    layout.AddBufferParam("_Buf", 0, nullptr, -1, 0);
    layout.Finish();

    // Without patch lists nothing is asked to be patched.
    bool needsPatching = false;
    const std::vector<uint32_t> plain = Prepare(layout, 0, nullptr, &needsPatching);
    EXPECT_FALSE(needsPatching);

    DisplayListPatchLists patches;
    // A base of 1000 shifts the offsets stored in the patches and nothing in the stream, so the
    // words must equal those prepared without patches.
    EXPECT_EQ(Prepare(layout, 1000, &patches, &needsPatching), plain);
    EXPECT_TRUE(needsPatching); // a buffer binding came from the sheet

    struct Expected
    {
        int kind;
        int32_t cachedPosition;
        int32_t name;
        int64_t dataOffset; // 1000 + 4 for the kept destination bytes + the value's position
        uint16_t count;
        int16_t word0;
        int16_t word1;
    };
    const int32_t texOffset = material.GetTextureValueOffset(PropName("_Tex"));
    const int32_t bufOffset = material.GetBufferValueOffset(PropName("_Buf"));
    // Offsets add up from 1004. _F has its header there and its value at 1008; _G's value follows
    // at 1016 and _Time's at 1024. The missing matrix fills 1040 to 1107, the end word and the
    // texture count come next, and the bindings start at 1116. Two bindings of 12 bytes lead to
    // 1140, where the buffer pair begins, with its id at 1144.
    const Expected table[] = {
        {kPatchFloat, 1, PropName("_F").index, 1008, 1, 0, 0},      // index among the first sheet's floats
        {kPatchFloat, 0, PropName("_G").index, 1016, 1, 0, 0},      // index in the second sheet
        {kPatchVector, -1, PropName("_Time").index, 1024, 1, 0, 0}, // built-ins are found by id
        {kPatchTexture, texOffset, PropName("_Tex").index, 1116, 0, 4, 2},
        {kPatchBuffer, bufOffset, PropName("_Buf").index, 1144, 0, 0, 0},
    };
    // Counts how many patches of each kind have been checked. Entries of one kind must stand in
    // the table in the order they are recorded, as _F before _G.
    size_t seen[kPatchKindCount] = {};
    for (const Expected& e : table)
    {
        // An ASSERT, since the next line indexes the array and would read past its end if a patch
        // were absent.
        ASSERT_LT(seen[e.kind], patches.patches[e.kind].size()) << e.kind;
        // A texture patch points at the start of its binding and carries the unit and the slot, 4
        // and 2. A buffer patch points at the id, the second word of its pair.
        const DisplayListPatch& patch = patches.patches[e.kind][seen[e.kind]++];
        EXPECT_EQ(patch.cachedPosition, e.cachedPosition) << e.name;
        EXPECT_EQ(patch.name, e.name);
        EXPECT_EQ(patch.dataOffset, e.dataOffset) << e.name;
        EXPECT_EQ(patch.count, e.count) << e.name;
        EXPECT_EQ(patch.textureWord0, e.word0) << e.name;
        EXPECT_EQ(patch.textureWord1, e.word1) << e.name;
    }
    // Defaults (the missing matrix, the unset texture) get no patch.
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        EXPECT_EQ(patches.patches[kind].size(), seen[kind]) << kind;
    // Floats, vectors and matrices that have a patch: _F and _G, then _Time. The matrix is in
    // neither sheet, so it isn't counted.
    EXPECT_EQ(patches.valueCounts[0], 2);
    EXPECT_EQ(patches.valueCounts[1], 1);
    EXPECT_EQ(patches.valueCounts[2], 0);
    uint32_t patchedFloat;
    // The stream's first byte is at 1004, so offset 1008 is word 1, right behind the header of _F.
    // This ties the patch offset to the value it stands for.
    std::memcpy(&patchedFloat, &plain[(1008 - 1004) / 4], 4);
    EXPECT_EQ(patchedFloat, Words().Floats({2.0f}).words[0]);
}

TEST_F(GpuProgramParametersTest, OverrideValuesHoldOnlyWhatTheSheetDefines)
{
    material.SetFloat(PropName("_F"), 0, 2.0f);
    material.SetMatrix(PropName("_M"), Sequence(1.0f), 0);
    material.SetFloat(PropName("_CbF"), 0, 6.0f);
    material.SetTextureByID(PropName("_T"), 500, kTexDim2D);
    global.SetFloat(PropName("_G"), 0, 3.0f); // the override buffer reads no other sheet

    // The parameters include what an override leaves out: a value in another sheet (_G), a
    // built-in (_Time), an unset texture (_U) and an unset buffer (_B).
    GpuProgramParameters layout;
    layout.AddVectorParam("_F", 0, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_G", 1, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_Time", 2, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.AddMatrixParam("_M", 3, 0, kGpuParamFloat, 4, 4, -1, nullptr);
    layout.AddVectorParam("_CbF", 0, 0, kGpuParamFloat, 1, layout.AddConstantBuffer(PropName("CB"), 16, 0), nullptr);
    layout.AddTextureParam("_T", 0, -1, kTexDim2D, nullptr);
    layout.AddTextureParam("_U", 1, -1, kTexDim2D, nullptr);
    layout.AddBufferParam("_B", 0, nullptr, -1, 0);
    layout.Finish();

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    layout.PrepareOverrideValues(material, bytes);
    Words expected;
    // What the sheet lacks is left out, not written as zeros, so the header index jumps from 0 to
    // 3 and is what tells a reader which parameter follows.
    expected.Header(1, 0).Floats({2.0f}).Header(1, 3).Matrix(Sequence(1.0f)).Word(0xFFFF);
    expected.Header(1, 0).Floats({6.0f}).Word(0xFFFF);
    // The count is of bindings written, 1, not of the two texture parameters. _B adds no pair, so
    // the final word comes next.
    expected.Word(1).Binding(0, -1, 500);
    expected.Word(0xFFFFFFFF);
    EXPECT_EQ(ToWords(bytes.data(), bytes.size()), expected.words);
}

TEST_F(GpuProgramParametersTest, PerObjectMatricesGoToTheBuiltinTable)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"glstate_matrix_mvp", kPerObjectMatrixMVP},
        {"glstate_matrix_modelview0", kPerObjectMatrixMV},
        {"_Object2World", kPerObjectMatrixObjectToWorld},
        {"_World2Object", kPerObjectMatrixWorldToObject},
        {"glstate_matrix_transpose_modelview0", kPerObjectMatrixTransposeMV},
    };
    GpuProgramParameters layout;
    GpuProgramParameters::NamesList names;
    // Different locations, 10 to 14, show that each matrix lands in the entry of its own kind; the
    // check further down counts from 10 again in the same order.
    int32_t location = 10;
    for (const Case& c : cases)
        layout.AddMatrixParam(c.name, location++, 0, kGpuParamFloat, 4, 4, -1, &names);
    const int32_t cb = layout.AddConstantBuffer(PropName("PerDraw"), 256, 2);
    // A row-vector matrix inside a constant buffer.
    layout.AddValueParam("glstate_matrix_invtrans_modelview0", 64, 0, kGpuParamFloat, 3, 3, cb,
                         kGpuParamMatrix | kGpuParamRowVectors, &names);
    layout.Finish();

    // The matrices are moved to the table, not copied: neither the layout's list, nor the
    // buffer's, nor the caller's list of names keeps them.
    EXPECT_TRUE(layout.GetValueParams().empty());
    EXPECT_TRUE(layout.GetConstantBuffers()[0].params.empty());
    EXPECT_TRUE(names.empty());
    const BuiltinMatrixParamIndices* table = layout.GetBuiltinMatrixParams();
    location = 10;
    for (const Case& c : cases)
    {
        EXPECT_EQ(table[c.index].location, location++) << c.name;
        EXPECT_EQ(table[c.index].rows, 4) << c.name;
        EXPECT_EQ(table[c.index].columns, 4) << c.name;
        EXPECT_EQ(table[c.index].constantBufferInfo, 0) << c.name;
        EXPECT_EQ(table[c.index].rowVectors, 0) << c.name;
    }
    const BuiltinMatrixParamIndices& inBuffer = table[kPerObjectMatrixInvTransposeMV];
    EXPECT_EQ(inBuffer.location, 64);
    EXPECT_EQ(inBuffer.rows, 3);
    // The buffer's size is in the upper half and the low sixteen bits of its name id in the lower:
    // 256 << 16 is 0x01000000. The mask keeps a larger id from disturbing the size. A matrix
    // outside constant buffers has 0 here.
    EXPECT_EQ(inBuffer.constantBufferInfo, 256 << 16 | (PropName("PerDraw").index & 0xFFFF));
    EXPECT_EQ(inBuffer.rowVectors, 1);

    GpuProgramParameters unused;
    // A location of -1 marks a matrix the layout doesn't use; 0 would not do, being a location a
    // parameter can have.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(unused.GetBuiltinMatrixParams()[i].location, -1);
    // A per-object name as a plain vector stays a parameter.
    unused.AddVectorParam("kavel_ObjectToWorld", 0, 0, kGpuParamFloat, 4, -1, nullptr);
    EXPECT_EQ(unused.GetValueParams().size(), 1u);
    EXPECT_EQ(unused.GetBuiltinMatrixParams()[kPerObjectMatrixObjectToWorld].location, -1);
}

TEST_F(GpuProgramParametersTest, NamesListTakesUserIdsOnly)
{
    GpuProgramParameters layout;
    GpuProgramParameters::NamesList names;
    layout.AddVectorParam("_Color", 0, 0, kGpuParamFloat, 4, -1, &names);
    layout.AddVectorParam("_Time", 1, 0, kGpuParamFloat, 4, -1, &names);            // built-in vector
    layout.AddMatrixParam("kavel_MatrixV", 2, 0, kGpuParamFloat, 4, 4, -1, &names); // built-in matrix
    layout.AddTextureParam("_MainTex", 0, -1, kTexDim2D, &names);
    layout.AddTextureParam("kavel_Lightmap", 1, -1, kTexDim2D, &names); // built-in texture
    layout.AddBufferParam("_Data", 0, &names, -1, 0);
    // With a null list the id is recorded in the layout's own list alone.
    layout.AddVectorParam("_Unlisted", 3, 0, kGpuParamFloat, 4, -1, nullptr);
    const std::vector<int32_t> userIds = {PropName("_Color").index, PropName("_MainTex").index,
                                          PropName("_Data").index};
    EXPECT_EQ(Ids(names), userIds);
    std::vector<int32_t> layoutIds = userIds;
    layoutIds.push_back(PropName("_Unlisted").index);
    EXPECT_EQ(Ids(layout.GetNamesUsed()), layoutIds); // the layout's own list takes every user id

    struct Case
    {
        int32_t id;
        bool added;
    };
    // An id of -1 has all bits set, those of the built-in kinds too, and still counts as a user
    // id, so testing the built-in bits alone would give the wrong answer for it.
    const Case cases[] = {{0, true},
                          {0x3FFFFFFF, true},
                          {-1, true},
                          {FastPropertyName::kBuiltinVector | 3, false},
                          {FastPropertyName::kBuiltinMatrix, false},
                          {FastPropertyName::kBuiltinTexture | 1, false}};
    for (const Case& c : cases)
    {
        GpuProgramParameters::NamesList list;
        FastPropertyName name;
        // Sets the id directly, so values that no registered name has can be tried.
        name.index = c.id;
        GpuProgramParameters::AddUsedName(name, &list);
        EXPECT_EQ(list.size(), c.added ? 1u : 0u) << c.id;
    }
}

TEST_F(GpuProgramParametersTest, ValueCacheStartsAsNaN)
{
    GpuProgramParameters layout;
    // The numbers count cached floats: elements times rows times columns. _V takes 3 here, not the
    // 4 it takes in the prepared stream, and _M takes 2 times 16.
    layout.AddVectorParam("_F", 0, 3, kGpuParamFloat, 1, -1, nullptr);    // 3 floats
    layout.AddVectorParam("_V", 1, 0, kGpuParamFloat, 3, -1, nullptr);    // 3
    layout.AddMatrixParam("_M", 2, 2, kGpuParamFloat, 4, 4, -1, nullptr); // 32
    const int32_t cb = layout.AddConstantBuffer(PropName("CB"), 64, 0);
    layout.AddMatrixParam("_CbM", 0, 0, kGpuParamFloat, 3, 3, cb, nullptr); // 9
    layout.Finish();

    GpuProgramParameterValueCache cache;
    CreateParameterValueCache(cache, layout);
    // Each offset is the sum of the sizes before it: 0, 3, 3 + 3 = 6, 6 + 32 = 38. The constant
    // buffer's matrix follows the loose parameters, and its 9 floats bring the total to 47.
    EXPECT_EQ(std::vector<int32_t>(cache.offsets.begin(), cache.offsets.end()), (std::vector<int32_t>{0, 3, 6, 38}));
    ASSERT_EQ(cache.values.size(), 47u);
    for (float value : cache.values)
    {
        // Compares bits because NaN is unequal to itself, so EXPECT_EQ on the floats would fail.
        // The same property suits a start value: no new value compares equal to it.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        EXPECT_EQ(bits, 0x7FC00000u);
    }
}

TEST(GpuProgramParameterNames, ArrayNames)
{
    struct Case
    {
        const char* name;
        int32_t arraySize;
        bool isArray;
        bool hasSuffix;
    };
    // A name is an array's if it ends in [0] with at least one character before that, or if the
    // array size is above one. So a[0] with size 0 is an array by its suffix, and [0] with size 4
    // by its size, without having a suffix. abc[1] with size 1 is neither.
    const Case cases[] = {
        {"abc[0]", 1, true, true}, {"a[0]", 0, true, true},  {"[0]", 1, false, false}, {"[0]", 4, true, false},
        {"abc", 4, true, false},   {"abc", 1, false, false}, {"abc", 0, false, false}, {"abc[1]", 1, false, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected answer, so a function that left the output unset
        // would fail.
        bool hasSuffix = !c.hasSuffix;
        EXPECT_EQ(IsArrayParameterName(c.name, std::strlen(c.name), c.arraySize, hasSuffix), c.isArray) << c.name;
        EXPECT_EQ(hasSuffix, c.hasSuffix) << c.name;
    }
}

TEST_F(GpuProgramParametersTest, BindShaderTexturesReadsTheTextureSection)
{
    material.SetTextureByID(PropName("_A"), 500, kTexDim2D);
    material.SetTextureByID(PropName("_B"), 501, kTexDim3D);
    GpuProgramParameters layout;
    layout.AddTextureParam("_A", 0, 4, kTexDim2D, nullptr);
    layout.AddTextureParam("_B", 1, -1, kTexDim3D, nullptr);
    layout.Finish();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    layout.PrepareValues(&material, nullptr, bytes);

    TextureRecordingDevice recorder;
    const uint8_t* textureSection = bytes.data() + 4; // after the empty value section
    const uint8_t* after = BindShaderTextures(textureSection, recorder, kShaderFragment);
    // The reader moves past the count, 4 bytes, and two bindings of 12, and returns the place
    // where the next section starts.
    EXPECT_EQ(after, textureSection + 4 + 24);
    EXPECT_EQ(recorder.boundStage, kShaderFragment);
    ASSERT_EQ(recorder.bound.size(), 2u);
    EXPECT_EQ(recorder.bound[0].textureUnit, 0);
    EXPECT_EQ(recorder.bound[0].samplerSlot, 4);
    EXPECT_EQ(recorder.bound[0].textureID, 500u);
    EXPECT_EQ(recorder.bound[1].textureID, 501u);

    const uint32_t noTextures[2] = {0, 0xFFFFFFFF};
    const uint8_t* empty = reinterpret_cast<const uint8_t*>(noTextures);
    // With a count of zero it steps over the count word alone and doesn't call SetTextures: the
    // counter stays at 1 from the call before.
    EXPECT_EQ(BindShaderTextures(empty, recorder, kShaderVertex), empty + 4);
    EXPECT_EQ(recorder.setTexturesCalls, 1);
}

namespace
{
// A layout with floats, a float array, a vector, a built-in vector and a
// matrix, then a skipped constant buffer and one that reads some of the same
// names again.
void AddMixedParams(GpuProgramParameters& layout)
{
    layout.AddVectorParam("_A", 0, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_B", 1, 0, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_Arr", 2, 2, kGpuParamFloat, 1, -1, nullptr);
    layout.AddVectorParam("_C", 3, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.AddVectorParam("_Time", 5, 0, kGpuParamFloat, 4, -1, nullptr);
    layout.AddMatrixParam("_M", 4, 0, kGpuParamFloat, 4, 4, -1, nullptr);
    // The skipped buffer gets index 0 and the used one index 1. A later test passes these numbers
    // to SetConstantBufferSkip, so the order of the two calls matters.
    const int32_t skipped = layout.AddConstantBuffer(PropName("CB0"), 16, 0);
    layout.AddVectorParam("_C", 0, 0, kGpuParamFloat, 4, skipped, nullptr);
    layout.SetConstantBufferSkip(skipped, true);
    const int32_t buffer = layout.AddConstantBuffer(PropName("CB1"), 96, 1);
    // Added from the largest to the smallest, so Finish has to turn the order around to _B, _C,
    // _M.
    layout.AddMatrixParam("_M", 0, 0, kGpuParamFloat, 4, 4, buffer, nullptr);
    layout.AddVectorParam("_C", 64, 0, kGpuParamFloat, 4, buffer, nullptr);
    layout.AddVectorParam("_B", 80, 0, kGpuParamFloat, 1, buffer, nullptr);
    layout.Finish();
}

// Another constant buffer, with one float.
void AddBufferReadingA(GpuProgramParameters& layout)
{
    // Finish isn't called here, since one case finishes the layout afterwards and another check
    // needs it unfinished. After AddMixedParams the new buffer has index 2.
    const int32_t added = layout.AddConstantBuffer(PropName("CB2"), 16, 2);
    layout.AddVectorParam("_A", 0, 0, kGpuParamFloat, 1, added, nullptr);
}

// Which sheet sets each property, in the order set: 'm' material, 'g' global.
struct SheetCase
{
    const char* what;
    // For example, BgAmMgCm sets _B in the global sheet, _A in the material, _M in the global
    // sheet and _C in the material. R stands for _Arr and T for _Time.
    const char* order; // property letters, each followed by its sheet
};
} // namespace

// A layout remembers where it found each property; sheets that list their
// properties elsewhere, lack them or hold other names there must still get
// exactly what a layout preparing them for the first time writes.
TEST_F(GpuProgramParametersTest, ReusedLayoutWritesWhatAFreshLayoutWrites)
{
    const SheetCase cases[] = {
        {"all in the material, in layout order", "AmBmRmCmMm"},
        {"the material in reverse order", "MmCmRmBmAm"},
        {"some only in the global sheet", "BgAmMgCm"},
        {"other names where the others were", "XmYmZmAgWmCg"},
        {"nothing set", ""},
        {"all in the global sheet", "AgBgRgCgMg"},
        {"all in the material again", "AmBmRmCmMm"},
        {"a built-in's id in the material beside the others", "TmAmCmMm"},
    };
    // Kept over all cases, so each one meets what the layout remembered from the case before: the
    // places found in the first order are stale once the second case lists the names in reverse.
    GpuProgramParameters reused;
    AddMixedParams(reused);
    for (const SheetCase& sheetCase : cases)
    {
        SCOPED_TRACE(sheetCase.what);
        material.Clear(false);
        global.Clear(false);
        float next = 1.0f;
        // Reads two characters at a time, so order needs an even length; an odd one would step
        // past the terminating zero.
        for (const char* at = sheetCase.order; at[0] != 0; at += 2)
        {
            ShaderPropertySheet& sheet = at[1] == 'm' ? material : global;
            const char name[3] = {'_', at[0], 0};
            switch (at[0])
            {
            case 'C':
                sheet.SetVector(PropName(name), Vector4f(next, next + 1, next + 2, next + 3), 0);
                break;
            case 'M':
                sheet.SetMatrix(PropName(name), Sequence(next), 0);
                break;
            case 'T': // the built-in store serves it, whatever a sheet holds
                sheet.SetVector(PropName("_Time"), Vector4f(next, next, next, next), 0);
                break;
            case 'R':
            {
                const float values[2] = {next, next + 1};
                sheet.SetArrayProperty(PropName("_Arr"), kShaderPropertyFloat, values, 4, 2);
                break;
            }
            default:
                sheet.SetFloat(PropName(name), 0, next);
            }
            next += 10.0f;
        }
        GpuProgramParameters fresh;
        AddMixedParams(fresh);
        // The fresh layout has nothing remembered. The reused one then runs with places from the
        // previous case, and again with those it has just found.
        const std::vector<uint32_t> expected = Prepare(fresh);
        EXPECT_EQ(Prepare(reused), expected);
        EXPECT_EQ(Prepare(reused), expected);
    }
}

// Whatever changes in the sheets between two calls, a layout that has
// prepared them before writes what a layout preparing them for the first
// time writes.
TEST_F(GpuProgramParametersTest, RememberedPlacesFollowSheetChanges)
{
    // References, so that a change acts on the sheets the loop prepares from. The material is held
    // through its optional, which lets a case destroy it and build another in the same storage.
    struct Sheets
    {
        std::optional<ShaderPropertySheet>& material;
        ShaderPropertySheet& global;
    };
    struct Case
    {
        const char* what;
        void (*change)(Sheets&);
    };
    // All cases start from the same state: _A is 1 in the material and 4 in the global sheet, _B
    // is 3 in the global sheet, _C is in the material, _M and _Arr are in neither. When the
    // material gains _B, for example, its 8 must replace the 3.
    const Case cases[] = {
        {"a value changes", [](Sheets& s) { s.material->SetFloat(PropName("_A"), 0, 9.0f); }},
        {"the material gains a name the global sheet had",
         [](Sheets& s) { s.material->SetFloat(PropName("_B"), 0, 8.0f); }},
        {"a name goes from the material",
         [](Sheets& s)
         {
             // After the clear _A is left in the global sheet alone, so its word must become 4,
             // not the 1 read before.
             s.material->Clear(true);
             s.material->SetVector(PropName("_C"), Vector4f(7, 7, 7, 7), 0);
         }},
        {"the material is cleared and filled in another order",
         [](Sheets& s)
         {
             s.material->Clear(true);
             s.material->SetVector(PropName("_C"), Vector4f(6, 6, 6, 6), 0);
             // _X is now the first float set, as _A was before, so a remembered place used without
             // checking the name would give 1 instead of 6.
             s.material->SetFloat(PropName("_X"), 0, 1.0f);
             s.material->SetFloat(PropName("_A"), 0, 6.0f);
         }},
        {"another sheet at the same address",
         [](Sheets& s)
         {
             const ShaderPropertySheet* before = &*s.material;
             s.material.reset();
             s.material.emplace(kMemShader);
             // An optional keeps its value inside itself, so the new sheet has the old address.
             // The check makes sure this case really covers a layout that can't tell two sheets
             // apart by address.
             EXPECT_EQ(&*s.material, before);
             s.material->SetMatrix(PropName("_M"), Sequence(5.0f), 0);
             s.material->SetFloat(PropName("_A"), 0, 5.0f);
         }},
        {"the global sheet gains a name neither had",
         [](Sheets& s) { s.global.SetMatrix(PropName("_M"), Sequence(11.0f), 0); }},
        {"the global sheet is cleared", [](Sheets& s) { s.global.Clear(false); }},
    };
    GpuProgramParameters reused;
    AddMixedParams(reused);
    std::optional<ShaderPropertySheet> first;
    Sheets sheets{first, global};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        first.reset();
        first.emplace(kMemShader);
        global.Clear(false);
        first->SetFloat(PropName("_A"), 0, 1.0f);
        first->SetVector(PropName("_C"), Vector4f(2, 3, 4, 5), 0);
        global.SetFloat(PropName("_B"), 0, 3.0f);
        global.SetFloat(PropName("_A"), 0, 4.0f);
        // Two calls let the layout both find the places and use them before the sheets change.
        PrepareFrom(reused, &*first, &global);
        PrepareFrom(reused, &*first, &global);
        c.change(sheets);
        GpuProgramParameters fresh;
        AddMixedParams(fresh);
        const std::vector<uint32_t> expected = PrepareFrom(fresh, &*first, &global);
        EXPECT_EQ(PrepareFrom(reused, &*first, &global), expected);
    }
}

// Runs of floats and vectors whose properties the material lists in the
// layout's order are copied several at a time; whatever breaks such a run
// (values stored apart, an array, a built-in, another order, a changed
// sheet) must still give what a layout preparing them for the first time
// writes. Letters: lower case floats, upper case vectors, digits matrices, r
// a float array of two, t and T the built-in "_Time" as a float and a vector;
// in a sheet, Z is a vector no parameter reads, s the array's name with a
// single float and ? a float without a name.
TEST_F(GpuProgramParametersTest, RunsInTheSheetsOrderWriteWhatAFreshLayoutWrites)
{
    struct Case
    {
        const char* what;
        const char* layout;
        const char* sheet;
        // Another material of the same shader listing them so, after the
        // first has been prepared; null: the same names with other values.
        const char* then = nullptr;
    };
    // Values rise by 10 with each letter: abZcd stores 1, 11, a vector from 21, then 31 and 41, so
    // another property is set between b and c. Where abcde is followed by bacde, a and b have
    // swapped under the places remembered for them.
    const Case cases[] = {
        {"four of each in layout order", "abcdABCD", "abcdABCD"},
        {"five of each in layout order", "abcdeABCDE", "abcdeABCDE"},
        {"another value stored between them", "abcdABCD", "abZcdABCZD"},
        {"in reverse order", "abcdABCD", "dcbaDCBA"},
        {"an array among them", "abrcd", "abrcd"},
        {"an array the sheet holds a single value for", "abrcd", "abscd"},
        {"a property without a name where an array is read", "abrc", "ab?c"},
        {"built-ins among them", "abtcABTC", "abtcABTC"},
        {"one missing", "abcdABCD", "abdABD"},
        {"more in the sheet than the layout reads", "abcdABCD", "eabcdEABCD"},
        {"matrices in layout order", "aA123", "aA123"},
        {"matrices in reverse order", "aA123", "aA321"},
        {"one matrix missing", "aA123", "aA13"},
        {"matrices stored apart", "aA123", "1aZ2A3"},
        {"then floats and vectors in another order", "abcdeABCDE", "abcdeABCDE", "bacdeABCED"},
        {"then matrices in another order", "aA123", "aA123", "aA213"},
        {"then one matrix fewer", "aA123", "aA123", "aA23"},
    };
    // The last letter of the name tells the kind: a gives _af, A gives _Av and 1 gives _1m. The
    // comparisons rely on digits, capitals and small letters following each other in that order,
    // as in ASCII. s shares _rf with r, so a sheet can hold a single value where the layout reads
    // an array.
    auto name = [](char letter)
    {
        if (letter == 't' || letter == 'T')
            return std::string("_Time");
        if (letter == 's')
            letter = 'r';
        return std::string(1, '_') + letter + (letter >= 'a' ? "f" : letter >= 'A' ? "v" : "m");
    };
    auto isMatrix = [](char letter) { return letter >= '0' && letter <= '9'; };
    auto build = [&](GpuProgramParameters& layout, const char* letters)
    {
        for (int32_t location = 0; letters[location] != 0; ++location)
        {
            const char letter = letters[location];
            // s and ? occur in sheets alone, so a small letter here is a float, r and t included.
            // The position in the string serves as the location.
            const bool isFloat = letter >= 'a';
            if (isMatrix(letter))
                layout.AddMatrixParam(name(letter).c_str(), location, 0, kGpuParamFloat, 4, 4, -1, nullptr);
            else
                layout.AddVectorParam(name(letter).c_str(), location, letter == 'r' ? 2 : 0, kGpuParamFloat,
                                      isFloat ? 1 : 4, -1, nullptr);
        }
        layout.Finish();
    };
    auto fill = [&](const char* letters)
    {
        material.Clear(false);
        // next grows in the loop header, so whichever branch runs, the following property starts
        // 10 higher.
        float next = 1.0f;
        for (const char* at = letters; *at != 0; ++at, next += 10.0f)
        {
            // A default-made name has had no Init. The question mark must be caught before name(),
            // which would turn it into the ordinary property _?m.
            const FastPropertyName id = *at == '?' ? FastPropertyName() : PropName(name(*at).c_str());
            // Has to come before the next test, since r is also at or above a and would be set as
            // a single float.
            if (*at == 'r')
            {
                const float values[2] = {next, next + 1};
                material.SetArrayProperty(id, kShaderPropertyFloat, values, 4, 2);
            }
            else if (*at >= 'a' || *at == '?')
                material.SetFloat(id, 0, next);
            else if (isMatrix(*at))
            {
                Matrix4x4f m;
                for (int i = 0; i < 16; ++i)
                    m.m_Data[i] = next + static_cast<float>(i);
                material.SetMatrix(id, m, 0);
            }
            else
                material.SetVector(id, Vector4f(next, next + 1, next + 2, next + 3), 0);
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // With the global sheet empty there is nothing to fall back on, so a user property missing
        // from the material has to come out as zeros.
        global.Clear(false);
        fill(c.sheet);
        GpuProgramParameters reused;
        build(reused, c.layout);
        // This run lets the layout remember the places; the comparison below is its next use.
        Prepare(reused);
        GpuProgramParameters fresh;
        build(fresh, c.layout);
        EXPECT_EQ(Prepare(reused), Prepare(fresh));
        // With then, the sheet is cleared and refilled, so remembered places may hold other names.
        // Without it the sheet isn't cleared: floats become 99 and matrices the identity, while
        // vectors and the array keep their values.
        if (c.then != nullptr)
            fill(c.then);
        else
            // Another material of the same shader: the same names, other values.
            for (const char* at = c.sheet; *at != 0; ++at)
                if (*at >= 'a' && *at != 'r')
                    material.SetFloat(PropName(name(*at).c_str()), 0, 99.0f);
                else if (isMatrix(*at))
                {
                    Matrix4x4f m;
                    m.SetIdentity();
                    material.SetMatrix(PropName(name(*at).c_str()), m, 0);
                }
        // The earlier fresh layout has been used by now, so a new one has to stand for a first
        // preparation.
        GpuProgramParameters freshAgain;
        build(freshAgain, c.layout);
        EXPECT_EQ(Prepare(reused), Prepare(freshAgain));
    }
}

// A layout changed after it has prepared values (as reflection may still do
// before the program is used) writes what a layout given the change before
// it was finished writes.
TEST_F(GpuProgramParametersTest, LayoutChangedAfterPreparingWritesWhatAFreshOneWrites)
{
    struct Case
    {
        const char* what;
        void (*change)(GpuProgramParameters&);
    };
    // The numbers 0 and 1 are the buffers AddMixedParams creates, the skipped one first. Changing
    // a skip has to take effect without Finish, while the cases that add a buffer or a parameter
    // call it to sort and count again.
    const Case cases[] = {
        {"the skipped buffer is used again", [](GpuProgramParameters& l) { l.SetConstantBufferSkip(0, false); }},
        {"the used buffer is skipped", [](GpuProgramParameters& l) { l.SetConstantBufferSkip(1, true); }},
        {"a buffer is added and the layout finished again",
         [](GpuProgramParameters& l)
         {
             AddBufferReadingA(l);
             l.Finish();
         }},
        {"a parameter is added and the layout finished again",
         [](GpuProgramParameters& l)
         {
             l.AddVectorParam("_D", 6, 0, kGpuParamFloat, 1, -1, nullptr);
             l.Finish();
         }},
    };
    // _D is read in the last case alone. _Arr is set nowhere and comes out as zeros.
    material.SetFloat(PropName("_A"), 0, 1.0f);
    material.SetFloat(PropName("_D"), 0, 2.0f);
    material.SetVector(PropName("_C"), Vector4f(3, 4, 5, 6), 0);
    material.SetMatrix(PropName("_M"), Sequence(7.0f), 0);
    global.SetFloat(PropName("_B"), 0, 8.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpuProgramParameters reused;
        AddMixedParams(reused);
        // Prepared before the change, so whatever the layout worked out for its former state is in
        // place and has to be given up.
        Prepare(reused);
        Prepare(reused);
        c.change(reused);
        GpuProgramParameters fresh;
        AddMixedParams(fresh);
        c.change(fresh);
        // Repeats Finish where the change has already called it, so the comparison also relies on
        // a second call giving the same layout.
        fresh.Finish();
        EXPECT_EQ(Prepare(reused), Prepare(fresh));
    }

    // A buffer added without finishing again has no counted values yet: its
    // section is its end word alone, before the texture section.
    GpuProgramParameters reused;
    AddMixedParams(reused);
    std::vector<uint32_t> expected = Prepare(reused);
    AddBufferReadingA(reused);
    // The mixed layout has no textures or buffers, so the last two words are the texture count 0
    // and the final word. Inserting before them puts the new end word behind the section of the
    // second constant buffer.
    expected.insert(expected.end() - 2, 0xFFFF);
    EXPECT_EQ(Prepare(reused), expected);
}

// Without a first sheet every value comes from the second, as with an empty
// first sheet, whatever the layout found before.
TEST_F(GpuProgramParametersTest, NoFirstSheetReadsLikeAnEmptyOne)
{
    GpuProgramParameters reused;
    AddMixedParams(reused);
    // The layout is used with a filled material first, so it has found places in a sheet that the
    // calls in the loop no longer pass.
    material.SetFloat(PropName("_A"), 0, 1.0f);
    material.SetVector(PropName("_C"), Vector4f(2, 3, 4, 5), 0);
    material.SetMatrix(PropName("_M"), Sequence(6.0f), 0);
    Prepare(reused);
    const ShaderPropertySheet empty(kMemShader);
    // In both rounds _A must be zero, as the material with its 1 isn't passed. In the second, _C
    // comes from the global sheet as 8, 9, 10, 11.
    for (const bool globalHasValues : {false, true})
    {
        SCOPED_TRACE(globalHasValues ? "the second sheet holds values" : "both sheets are empty");
        global.Clear(false);
        if (globalHasValues)
        {
            global.SetFloat(PropName("_B"), 0, 7.0f);
            global.SetVector(PropName("_C"), Vector4f(8, 9, 10, 11), 0);
            global.SetMatrix(PropName("_M"), Sequence(12.0f), 0);
        }
        GpuProgramParameters fresh;
        AddMixedParams(fresh);
        // The reused layout gets a null sheet and the fresh one an empty sheet; equal words mean
        // that null is read as holding no properties, not as the sheet used last.
        EXPECT_EQ(PrepareFrom(reused, nullptr, &global), PrepareFrom(fresh, &empty, &global));
    }
}
