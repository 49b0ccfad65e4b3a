/*
 * Checks how shader tag text becomes ids and how tag values become queue numbers, light modes,
 * render paths and pass flag bits, along with the order and duplicate rules of the shader error
 * list. Tests on the fixture get a new global tag registry before they run and drop it afterwards,
 * so ids from one test don't shift those in the next. The light mode and pass flag tests store
 * registry ids in a ShaderTagMap and hand that to the parsers. Queue parsing and the error list
 * work without the registry.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
struct ShaderTagsTest : ::testing::Test
{
    void SetUp() override { InitializeShaderTagRegistry(); }
    void TearDown() override { CleanupShaderTagRegistry(); }
    // Asks the getter on each call and dereferences the result, so use it only between SetUp and
    // TearDown.
    ShaderTagRegistry& Tags() { return *GetShaderTagRegistry(); }
};
} // namespace

TEST_F(ShaderTagsTest, FixedIdsThenNewStringsInOrderCaseInsensitively)
{
    // Position is the expected id and spelling is the expected name, so both order and letter case
    // matter here.
    const char* fixed[] = {"LIGHTMODE",      "SHADOWCASTER",         "SHADOWCOLLECTOR", "Vertex", "VertexLM",
                           "VertexLMRGBM",   "true",                 "QUEUE",           "REQUIREOPTIONS",
                           "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT",  "PASSFLAGS"};
    for (int i = 0; i < kShaderTagFixedCount; ++i)
    {
        EXPECT_EQ(Tags().GetID(fixed[i]), i) << fixed[i];
        EXPECT_EQ(Tags().GetName(i), fixed[i]);
    }
    EXPECT_EQ(Tags().GetID("lightmode"), kShaderTagLightMode);
    EXPECT_EQ(Tags().GetID("VERTEX"), kShaderTagVertex);
    // The fixed tags hold ids 0 to 12, so the first unseen string gets 13 and the next 14. A
    // lookup that differs only in case adds nothing, and the first spelling stays the name.
    const int32_t lightMode = Tags().GetID("LightModeX");
    EXPECT_EQ(lightMode, 13);
    EXPECT_EQ(Tags().GetID("DisableBatching"), 14);
    EXPECT_EQ(Tags().GetID("lightmodex"), lightMode);
    EXPECT_EQ(Tags().GetName(lightMode), "LightModeX");
    // With 0 to 14 in use, 15 is the first id not handed out.
    for (int32_t id : {-1, 15, 1000})
        EXPECT_EQ(Tags().GetName(id), "<unknown tag>") << id;
    // A fresh registry starts over.
    InitializeShaderTagRegistry();
    EXPECT_EQ(GetShaderTagRegistry()->GetID("Deferred"), 13);
}

TEST(ShaderQueue, NamesAndOffsets)
{
    struct Case
    {
        const char* value;
        bool ok;
        int32_t queue;
    };
    // An offset is added to the named base: "geometry-10" gives 2000 - 10 = 1990. A space before
    // the sign is accepted, a leading space is not, and a sign needs digits. 4000 + 2147483647
    // doesn't fit in int32_t and must fail rather than wrap.
    const Case cases[] = {
        {"TRANSPARENT", true, 3000}, {"transparent+10", true, 3010}, {"Transparent+1", true, 3001},
        {"Background-1", true, 999}, {"AlphaTest", true, 2450},      {"geometry-10", true, 1990},
        {"Overlay", true, 4000},     {"Geometry +5", true, 2005},    {"Foo", false, -7},
        {"Geometryx", false, -7},    {"", false, -7},                {"Geometry+", false, -7},
        {" Geometry", false, -7},    {"Overlay+2147483647", false, -7},
    };
    for (const Case& c : cases)
    {
        // No valid case yields -7, so finding it afterwards shows that a failed parse left the
        // output alone.
        int32_t queue = -7;
        EXPECT_EQ(ParseShaderQueue(c.value, queue), c.ok) << c.value;
        EXPECT_EQ(queue, c.queue) << c.value;
    }
}

TEST_F(ShaderTagsTest, LightModesRenderPathsAndPassFlags)
{
    LogCapture log;
    struct Case
    {
        const char* value; // null: no LightMode tag
        int32_t mode;
    };
    const Case cases[] = {{"forwardadd", 5}, {"ForwardBase", 4}, {"ShadowCaster", 8}, {"MotionVectors", 12},
                          {"Always", 0},     {nullptr, 0},       {"Forward", 0}};
    for (const Case& c : cases)
    {
        ShaderTagMap tags;
        if (c.value != nullptr)
            tags[kShaderTagLightMode] = Tags().GetID(c.value);
        EXPECT_EQ(ParseShaderLightMode(tags), c.mode) << (c.value ? c.value : "none");
    }
    // A missing tag and "Always" also give 0 but must do so silently, hence the check on the total
    // line count.
    EXPECT_EQ(log.Count("Invalid lightMode: Forward"), 1);
    EXPECT_EQ(log.lines().size(), 1u);

    const int32_t paths[kShaderLightModeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5};
    for (int32_t mode = 0; mode < kShaderLightModeCount; ++mode)
    {
        EXPECT_EQ(GetLightModeRenderPath(mode), paths[mode]) << mode;
        // Ties the bit mask to the lookup: a mode's bit is set exactly when it has a render path.
        EXPECT_EQ(((kRenderPathLightModeMask >> mode) & 1) != 0, paths[mode] != kRenderPathNone) << mode;
    }
    EXPECT_EQ(GetLightModeRenderPath(13), kRenderPathNone);

    struct FlagCase
    {
        const char* requireOptions;
        const char* passFlags;
        uint8_t flags;
    };
    // The two tags feed separate bits, 1 and 2, which combine to 3. A name is found among several
    // words in either case, but "Vegetation" alone doesn't match "softvegetation".
    const FlagCase flagCases[] = {{"softvegetation", nullptr, 1},
                                  {nullptr, "OnlyDirectional", 2},
                                  {"SoftVegetation Other", "x onlydirectional", 3},
                                  {"Vegetation", "Directional", 0},
                                  {nullptr, nullptr, 0}};
    for (const FlagCase& c : flagCases)
    {
        ShaderTagMap tags;
        if (c.requireOptions)
            tags[kShaderTagRequireOptions] = Tags().GetID(c.requireOptions);
        if (c.passFlags)
            tags[kShaderTagPassFlags] = Tags().GetID(c.passFlags);
        EXPECT_EQ(ParseShaderPassFlags(tags), c.flags);
    }
}

TEST(ShaderErrorsList, OrderDuplicatesAndReparse)
{
    ShaderErrors errors;
    errors.AddShaderError("late warning", 1, true);
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("b", 7, false);
    // The last argument makes this the one entry that survives ClearParseErrors below.
    errors.AddShaderError("a", 7, false, true);
    errors.AddShaderError("b", 7, false);
    errors.AddShaderError("a", 3, false);
    ShaderError inFile;
    inFile.message = "in file";
    inFile.file = "x";
    inFile.line = 1;
    inFile.details = "first";
    errors.AddShaderError(inFile);
    inFile.details = "second"; // details are no part of the key
    errors.AddShaderError(inFile);
    ShaderError inLongerFile = inFile;
    inLongerFile.file = "xa";
    errors.AddShaderError(inLongerFile);
    ShaderError onPlatform;
    onPlatform.message = "a";
    onPlatform.line = 3;
    onPlatform.platform = 2;
    errors.AddShaderError(onPlatform);

    std::vector<std::string> order;
    for (const ShaderError& e : errors.GetErrors())
        order.push_back(e.message + "/" + e.file + "/" + std::to_string(e.line) + "/" + std::to_string(e.platform));
    const std::vector<std::string> expected = {"a//3/-1", "a//3/2", "a//7/-1", "b//7/-1",
                                               "in file/x/1/-1", "in file/xa/1/-1", "late warning//1/-1"};
    EXPECT_EQ(order, expected);
    // The key looked up carries "second", yet the stored entry keeps "first": a duplicate is
    // dropped, not merged.
    EXPECT_EQ(errors.GetErrors().find(inFile)->details, "first");
    EXPECT_TRUE(errors.HasErrors());

    errors.ClearParseErrors();
    ASSERT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "a");
    EXPECT_EQ(errors.GetErrors().begin()->line, 7);
}

TEST(ShaderErrorsList, CurrentShaderName)
{
    SetCurrentShaderName("Custom/Shader");
    EXPECT_EQ(GetCurrentShaderName(), "Custom/Shader");
    // Also resets the shared name, so later tests don't inherit it.
    SetCurrentShaderName("");
    EXPECT_EQ(GetCurrentShaderName(), "");
}
