/*
 * Checks how input values are normalised, stored, timed and pushed into a kit handle. The first
 * three tests call the value functions directly with small tables or single inputs. The last one
 * builds a package, links it through LinkedKit and runs both passes of PushSubstanceInputs over
 * the same job, so its second half depends on the flags left by the first. It ends by rendering an
 * output, which proves that the pushed value reached the kit.
 */
#include "Platform/ProceduralKit/PackageWriter.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialData.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"
#include "Runtime/Textures/Procedural/Tests/ProceduralTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

namespace
{
SubstanceInput MakeInput(int32_t internalType, bool clamp, float minimum, float maximum)
{
    SubstanceInput input;
    input.internalType = internalType;
    input.minimum = minimum;
    input.maximum = maximum;
    input.flags = clamp ? uint32_t(kSubstanceInputClamp) : 0u;
    return input;
}

TEST(SubstanceInputs, ValuesAreNormalisedForTheirKind)
{
    const float kBig = 3.4028235e38f;
    // INT32_MAX has no exact float and rounds up to 2147483648, so the expected value is built
    // with the same conversion.
    const float kIntMax = static_cast<float>(INT32_MAX), kIntMin = static_cast<float>(INT32_MIN);
    SubstanceInput enumeration = MakeInput(4, true, 0, 1);
    enumeration.type = kSubstanceInputTypeEnum;
    enumeration.enumValues = {{3, "three"}, {5, "five"}};
    struct Case
    {
        const char* name;
        SubstanceInput input;
        std::vector<float> given, stored;
    };
    // The unclamped integer rows fit adding 0.5 and cutting the fraction: 2.5 becomes 3.0 and
    // gives 3, while -2.5 becomes -2.0 and gives -2. An unlisted enumeration value falls back to
    // the first entry: both 4 and 1e30 give 3, although 5 is just as near to 4.
    const Case cases[] = {
        {"clamped integer above", MakeInput(4, true, 0, 10), {10.6f}, {10}},
        {"clamped integer below", MakeInput(4, true, 0, 10), {-0.4f}, {0}},
        {"clamped integer rounds first", MakeInput(4, true, 0, 10), {9.5f}, {10}},
        {"unclamped integer up", MakeInput(4, false, -kBig, kBig), {2.5f}, {3}},
        {"unclamped integer truncates toward zero", MakeInput(4, false, -kBig, kBig), {-2.5f}, {-2}},
        {"integer2 components", MakeInput(9, false, -kBig, kBig), {1.4f, 1.6f, 2.2f}, {1, 2, 2}},
        {"clamped float3", MakeInput(2, true, 0, 1), {-5, 0.5f, 7}, {0, 0.5f, 1}},
        {"unclamped float keeps", MakeInput(0, false, 0, 1), {-5}, {-5}},
        {"enumeration not listed", enumeration, {4}, {3}},
        {"enumeration listed", enumeration, {5}, {5}},
        // A script's value or a stored bound beyond the 32-bit range
        // saturates (converting it was undefined behaviour, found by the
        // fuzzer); a value that is no number reads as 0.
        {"clamped integer far above", MakeInput(4, true, 0, 10), {1e30f}, {10}},
        {"clamped integer far below", MakeInput(4, true, 0, 10), {-1e30f}, {0}},
        {"clamped integer2 unbounded", MakeInput(8, true, -kBig, kBig), {1e30f, -1e30f}, {kIntMax, kIntMin}},
        {"unclamped integer2 far out", MakeInput(8, false, -kBig, kBig), {1e30f, -1e30f}, {kIntMax, kIntMin}},
        {"integer not a number", MakeInput(4, true, 0, 10), {std::numeric_limits<float>::quiet_NaN()}, {0}},
        {"enumeration far out", enumeration, {1e30f}, {3}},
    };
    for (const Case& c : cases)
    {
        SubstanceValue value;
        for (size_t i = 0; i < c.given.size(); ++i)
            value.scalar[i] = c.given[i];
        SubstanceValue out = NormaliseSubstanceValue(c.input, value);
        // Only the components listed as stored are compared, so a row says nothing about the rest
        // of the value.
        for (size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(c.stored[i], out.scalar[i]) << c.name << " component " << i;
    }
}

TEST(SubstanceInputs, AnEqualValueChangesNothing)
{
    SubstanceInput input = MakeInput(2, false, 0, 1);
    input.flags = 0;
    SubstanceValue value;
    value.scalar[0] = 0.25f;
    // Type 2 has three components, so index 3 lies outside it. Changing it from 9 to 7 below must
    // neither count as a change nor set the flag.
    value.scalar[3] = 9; // past the components: not compared
    EXPECT_TRUE(StoreSubstanceValue(input, value));
    EXPECT_EQ(kSubstanceInputChanged, input.flags);
    input.flags = 0;
    value.scalar[3] = 7;
    EXPECT_FALSE(StoreSubstanceValue(input, value));
    EXPECT_EQ(0u, input.flags);
}

TEST(SubstanceInputs, AnimationStepsFollowTheRate)
{
    struct Step
    {
        float t;
        bool due;
    };
    // The last time moves only when a step is due: 1.043 is due because it is measured from 1.000,
    // not from 1.030. A gap of 0.030 s is too short even at rate 42, whose plain period would be
    // about 0.024 s. Time running backwards, as at 0.5, is due at once and restarts the count from
    // there.
    const Step steps[] = {{1.000f, true}, {1.030f, false}, {1.043f, true}, {1.044f, false}, {0.5f, true}};
    float last = 0;
    for (const Step& s : steps)
        EXPECT_EQ(s.due, SubstanceAnimationDue(42, last, s.t)) << s.t;
    EXPECT_EQ(0.5f, last);
    float unused = 0;
    EXPECT_FALSE(SubstanceAnimationDue(0, unused, 5.0f)) << "rate 0 disables animation";
}

TEST(SubstanceInputs, PushSendsValuesHintsAndWantedOutputs)
{
    kit::PackageWriter w;
    // The order of these calls gives the positions that internalIndex uses below: red 0, cells 1,
    // blue 2, $outputsize 3, $randomseed 4, image 5.
    w.AddInput(1, 2, "red", 1, 0, 0);
    w.AddInput(2, 4, "cells", 1);
    w.AddInput(3, 2, "blue", 0, 0, 1);
    w.AddInput(6, 8, "$outputsize", 2, 2);
    w.AddInput(7, 4, "$randomseed", 0);
    w.AddInput(8, kKitImageInput, "image");
    // The trailing numbers are input ids: the checker takes red, cells and blue.
    w.AddOutput(100, kKitChecker, 1, 2, 3);
    procedural_test::LinkedKit kit(w.Bytes());

    ProceduralMaterialData job;
    job.materialID = 12;
    job.SetPackageLink(kit.link);
    auto add = [&](const char* name, int32_t type, uint32_t index, uint32_t flags, float v, uint32_t altered)
    {
        SubstanceInput input;
        input.name = name;
        input.internalType = type;
        input.internalIndex = index;
        input.flags = flags;
        input.value.scalar[0] = v;
        if (altered)
            input.alteredTexturesUID = {altered};
        job.inputs.push_back(input);
    };
    add("cells", 4, 1, kSubstanceInputChanged, 3.9f, 100);         // pushed as 3
    add("red", 2, 0, 0, 0, 200);                                  // unchanged: not pushed
    add("$randomseed", 4, 4, kSubstanceInputChanged, 1, 300);      // fixed into the package: skipped
    add("image", kSubstanceInternalTypeImage, 5, 0, 0, 400);      // no image entry
    // Type 6 at position 9 matches no input of the package, so this entry exercises the
    // unsupported type report. It is also the only dirty input.
    add("odd", 6, 9, kSubstanceInputDirty | kSubstanceInputNoHint, 0, 0);
    job.flags = kProceduralFixedSpecialInputs;

    procedural_test::ErrorLog errors;
    bool changed = false;
    std::set<uint32_t> wanted;
    // Pass 0 sends values. Output 100 is wanted because cells changed, and 400 because the image
    // input is tried even with no flags set, and stays wanted although applying it fails. The
    // errors come in input order.
    PushSubstanceInputs(job, 0, changed, wanted, &procedural_test::ErrorLog::Report);
    EXPECT_TRUE(changed) << "a dirty input";
    EXPECT_EQ((std::set<uint32_t>{100, 400}), wanted) << "a skipped input alters nothing";
    EXPECT_EQ((std::vector<std::string>{"Failed to apply substance input image 12 0",
                                        "Unsupported substance input type 12 0"}),
              errors.lines);

    // Hints: changed inputs without 0x1 hint once; dirty ones become clean.
    changed = false;
    PushSubstanceInputs(job, 1, changed, wanted, &procedural_test::ErrorLog::Report);
    EXPECT_TRUE(changed);
    // The one hint comes from cells; red and image carry no changed flag.
    EXPECT_EQ(1u, kit::HintCount(kit.link->handle)) << "$randomseed is skipped, odd asks for no hint";
    // The skipped $randomseed may keep its changed flag, so only its dirty flag is checked.
    for (const SubstanceInput& input : job.inputs)
        EXPECT_EQ(0u, input.flags & (kSubstanceInputDirty | (input.name == "$randomseed" ? 0u : uint32_t(kSubstanceInputChanged))))
            << input.name;

    // 3 cells of a 4-pixel row: pixel 1 is still in the first cell (4 would not be).
    auto out = kit.Render({100});
    // Offset 4 is pixel 1 of the first row. With 3 cells, 1 * 3 / 4 is 0, the red cell; with 4
    // cells it would be 1, the blue one.
    EXPECT_EQ(255, out[100][4 + 0]);
    EXPECT_EQ(0, out[100][4 + 2]);
}
} // namespace
