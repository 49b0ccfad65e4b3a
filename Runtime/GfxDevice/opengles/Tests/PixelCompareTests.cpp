// The pixel checks themselves: what passes, what fails, and the images a
// failure leaves for a person to look at.

#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using gfxtest::RGBAImage;

namespace
{
// The path is built from the running test's suite and name, so this works only inside a test body:
// gtest has no current test info outside one.
std::string FailureImage(const char* kind)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return gfxtest::TestOutputFolder() + "/" + info->test_suite_name() + "." + info->name() + "-" + kind + ".png";
}

// Removing a file that does not exist is not an error here, so this can run before a test as well
// as after it. Images left by an earlier run would otherwise upset the check that passing
// comparisons write none.
void RemoveFailureImages()
{
    std::filesystem::remove(FailureImage("actual"));
    std::filesystem::remove(FailureImage("diff"));
}

// A 20 x 10 image: 200 pixels, so 0.5 % is one pixel.
RGBAImage Gradient()
{
    RGBAImage image(20, 10);
    // The largest values are 19 * 12 = 228 and 9 * 25 = 225, so no channel wraps and neighbouring
    // pixels always differ.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image.Set(x, y, {uint8_t(x * 12), uint8_t(y * 25), 128, 255});
    return image;
}
} // namespace

TEST(PixelCompare, ExactChecksFailOnAnyDifferenceAndLeaveTheirImages)
{
    RemoveFailureImages();
    const RGBAImage expected = Gradient();
    EXPECT_TRUE(gfxtest::ImagesEqual(Gradient(), expected));
    EXPECT_TRUE(gfxtest::PixelIs(expected, 19, 9, {228, 225, 128, 255}));
    // Column 20 is one past the last; the check must fail there rather than read a pixel.
    EXPECT_FALSE(gfxtest::PixelIs(expected, 20, 0, {0, 0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(FailureImage("actual")));

    RGBAImage actual = Gradient();
    // The gradient holds (36, 175, 128, 255) here, so a single step in blue is the whole
    // difference.
    actual.Set(3, 7, {36, 175, 129, 255});
    const testing::AssertionResult result = gfxtest::ImagesEqual(actual, expected);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("1 of 200 pixels differ"), std::string::npos) << message;
    EXPECT_NE(message.find("(3, 7) is (36, 175, 129, 255)"), std::string::npos) << message;
    EXPECT_NE(message.find(FailureImage("actual")), std::string::npos) << message;
    EXPECT_NE(message.find(FailureImage("diff")), std::string::npos) << message;

    RGBAImage diff;
    std::string error;
    ASSERT_TRUE(gfxtest::ReadPngImage(FailureImage("diff"), diff, error)) << error;
    EXPECT_EQ(diff.At(3, 7), (gfxtest::RGBA{255, 0, 255, 255}));
    // Matching pixels appear in the diff at a quarter of their colour, rounded down: (48, 175,
    // 128) becomes (12, 43, 32). The differing pixel is magenta.
    EXPECT_EQ(diff.At(4, 7), (gfxtest::RGBA{12, 43, 32, 255}));
    RGBAImage written;
    ASSERT_TRUE(gfxtest::ReadPngImage(FailureImage("actual"), written, error)) << error;
    EXPECT_TRUE(gfxtest::ImagesEqual(written, actual));
    RemoveFailureImages();
}

TEST(PixelCompare, GoldensAllowSmallChannelErrorsOnFewPixelsAndAreRewrittenOnlyOnRequest)
{
    const std::string folder = testing::TempDir() + "goldens";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + "/gradient.png");
    // A run by hand may have asked for goldens to be rewritten.
    const char* asked = std::getenv("KAVEL_UPDATE_GOLDENS");
    // Copied before the environment changes, because setenv and unsetenv may invalidate the
    // pointer from getenv. Afterwards that pointer is only compared with null.
    const std::string saved = asked != nullptr ? asked : "";
    ASSERT_EQ(unsetenv("KAVEL_UPDATE_GOLDENS"), 0);
    EXPECT_FALSE(gfxtest::MatchesGoldenIn(folder, Gradient(), "gradient")) << "a missing golden fails";

    ASSERT_EQ(setenv("KAVEL_UPDATE_GOLDENS", "1", 1), 0);
    EXPECT_TRUE(gfxtest::MatchesGoldenIn(folder, Gradient(), "gradient"));
    ASSERT_EQ(unsetenv("KAVEL_UPDATE_GOLDENS"), 0);

    struct Case
    {
        const char* name;
        int changedPixels;
        int delta;
        bool matches;
    };
    const Case cases[] = {
        {"every pixel off by 2", 200, 2, true},
        {"one pixel far off", 1, 100, true},
        {"two pixels off by 3", 2, 3, false},
        {"a size change", -1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A count of -1 picks an image of another size, and the loop below then changes nothing.
        RGBAImage actual = c.changedPixels < 0 ? RGBAImage(10, 10) : Gradient();
        for (int i = 0; i < c.changedPixels; ++i)
        {
            // Walks the pixels row by row: i = 199 is (19, 9).
            gfxtest::RGBA rgba = actual.At(i % 20, i / 20);
            rgba[2] = uint8_t(rgba[2] + c.delta);
            actual.Set(i % 20, i / 20, rgba);
        }
        EXPECT_EQ(static_cast<bool>(gfxtest::MatchesGoldenIn(folder, actual, "gradient")), c.matches);
    }
    RemoveFailureImages();
    std::filesystem::remove_all(folder);
    if (asked != nullptr)
        setenv("KAVEL_UPDATE_GOLDENS", saved.c_str(), 1);
}
