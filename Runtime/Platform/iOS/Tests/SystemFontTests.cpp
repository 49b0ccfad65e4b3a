/*
 * Looks fonts up by family name and bold and italic traits in a folder of real font files. The
 * test swaps the process-wide font folder list for its own and puts the saved list back at the
 * end, so other tests find it unchanged.
 */
#include "Platform/System/Fonts.h"
#include "Runtime/Platform/iOS/SystemFont.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The DejaVu faces scripts/packages installs.
constexpr char kDejaVuFolder[] = "/usr/share/fonts/truetype/dejavu";
} // namespace

TEST(SystemFont, FacesMatchByFamilyAndTraits)
{
    // Checked before the folder list is touched, so a missing package stops the test here with
    // nothing to restore.
    ASSERT_TRUE(std::filesystem::exists(std::string(kDejaVuFolder) + "/DejaVuSans-Bold.ttf"));
    const std::vector<std::string> saved = sys::GetFontFolders();
    sys::SetFontFolders({kDejaVuFolder});
    struct Case
    {
        bool bold, italic;
        const char* file;
    } cases[] = {
        {false, false, "DejaVuSans.ttf"},
        {true, false, "DejaVuSans-Bold.ttf"},
        {false, true, "DejaVuSans-Oblique.ttf"},
        {true, true, "DejaVuSans-BoldOblique.ttf"},
    };
    for (const Case& c : cases)
    {
        const SystemFontInfo info = FindSystemFont("DejaVu Sans", c.bold, c.italic);
        EXPECT_EQ(info.path, std::string(kDejaVuFolder) + "/" + c.file);
        EXPECT_EQ(info.familyName, "DejaVu Sans");
        EXPECT_EQ(info.bold, c.bold);
        EXPECT_EQ(info.italic, c.italic);
        EXPECT_FALSE(info.fontName.empty());
        EXPECT_FALSE(info.styleName.empty());
    }
    EXPECT_EQ(FindSystemFont("DejaVu Sans", true, false).fontName, "DejaVuSans-Bold");

    // Family names match exactly, case included. An absent family gives an empty record whose
    // traits stay false although both were asked for.
    for (const char* family : {"No Such Family", "dejavu sans", ""})
    {
        const SystemFontInfo absent = FindSystemFont(family, true, true);
        EXPECT_EQ(absent.path, "") << family;
        EXPECT_EQ(absent.familyName, "");
        EXPECT_EQ(absent.fontName, "");
        EXPECT_EQ(absent.styleName, "");
        EXPECT_FALSE(absent.bold);
        EXPECT_FALSE(absent.italic);
    }
    // The same lookup succeeded above, so results follow the current folder list.
    sys::SetFontFolders({"/nonexistent-font-folder"});
    EXPECT_EQ(FindSystemFont("DejaVu Sans", false, false).path, "");
    sys::SetFontFolders(saved);
}
