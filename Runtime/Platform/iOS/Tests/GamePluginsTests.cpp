// The game's plug-ins: the share sheet's items, subject and alerts, the
// alert, and the achievement report with its banner switch.
#include "Classes/GamePlugins.h"
#include "Platform/System/GameKit.h"
#include "Platform/System/ModalViews.h"
#include "Platform/System/SystemLog.h"
#include "Platform/System/Tests/GameKitFixture.h"
#include "Runtime/Platform/iOS/Tests/AppControllerFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// The sink is a free function, so the lines it receives live at namespace scope. TearDown detaches
// the sink but leaves the lines, hence the clear before a test reads them.
std::vector<std::string> g_PluginLog;

void CapturePluginLog(const std::string& line)
{
    g_PluginLog.push_back(line);
}

class GamePluginsTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, then the start, then the root that the
        // plug-ins present on. Both logs are emptied last, so a test counts its own presentations
        // and alerts and none from the start.
        AppControllerTest::SetUp();
        Start();
        m_Controller->setRootViewController(&m_RootController);
        sys::ClearPresentationLog();
        sys::ClearShownAlerts();
    }
    void TearDown() override
    {
        // The sink comes off before the other steps, so nothing they log reaches g_PluginLog.
        sys::SetSystemLogSink(nullptr);
        NativeShareShowAlert(nullptr); // drops the last sheet while the root still exists
        // m_RootController is a member of the fixture and dies with it, so the controller must let
        // go of its address here.
        m_Controller->setRootViewController(nullptr);
        sys::gk::Reset();
        AppControllerTest::TearDown();
    }
    // "Kind:text" of every item of the last sheet.
    static std::vector<std::string> Items()
    {
        // Dereferences the last share and its sheet unchecked: callers assert both non-null first.
        // An image item is shown by its width in place of a text, so a picture 6 wide reads
        // "image:6".
        std::vector<std::string> out;
        for (const sys::ActivityItem& item : LastNativeShare()->ShareSheet()->Items())
        {
            const char* kind = item.kind == sys::ActivityItem::Kind::Text  ? "text:"
                               : item.kind == sys::ActivityItem::Kind::URL ? "url:"
                                                                           : "image:";
            out.push_back(kind + (item.image ? std::to_string(item.image->width) : item.text));
        }
        return out;
    }
    sys::ViewController m_RootController;
};
} // namespace

TEST_F(GamePluginsTest, ShareSheetItemsSubjectAndAlerts)
{
    const std::string png = m_Bundle + "/picture.png";
    const std::string junk = m_Bundle + "/junk.png";
    std::ofstream(png, std::ios::binary) << gkfixture::Png(6, 2, 40);
    // This file exists but cannot be decoded. Its row expects the image to be left out without an
    // alert, unlike the path that does not exist.
    std::ofstream(junk, std::ios::binary) << "not a picture";
    const struct
    {
        const char* text;
        const char* url;
        const char* image;
        const char* subject;
        std::vector<std::string> items;
        const char* alert; // message, or null for none
        // A null subject is expected to read back as an empty string, the same as an empty one.
        const char* expectedSubject;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {}, nullptr, ""},
        {"", "", "", "", {}, nullptr, ""},
        {"Play", "https://example.org/g", png.c_str(), "Score", {"text:Play", "url:https://example.org/g", "image:6"},
         nullptr, "Score"},
        {"Play", nullptr, junk.c_str(), nullptr, {"text:Play"}, nullptr, ""},
        {"Play", nullptr, "/nowhere/picture.png", nullptr, {"text:Play"}, "Cannot find image", ""},
        {nullptr, nullptr, "http://127.0.0.1:1/picture.png", "S", {}, "Cannot load image", "S"},
    };
    for (const auto& c : cases)
    {
        // Alerts are cleared for each row because they are counted per row. The presentation log
        // is left to grow, so the loop after the table covers the sheets of all rows.
        sys::ClearShownAlerts();
        const NativeShareContent content{c.text, c.url, c.image, c.subject};
        NativeShareShowShareSheet(&content);
        ASSERT_NE(LastNativeShare(), nullptr);
        ASSERT_NE(LastNativeShare()->ShareSheet(), nullptr);
        EXPECT_EQ(Items(), c.items) << (c.image ? c.image : "no image");
        EXPECT_EQ(LastNativeShare()->ShareSheet()->ValueForKey("subject"), c.expectedSubject);
        // A failed image does not hold back the sheet: the row with the missing file still shares
        // "text:Play", and the error alert comes on top of it.
        EXPECT_EQ(m_RootController.PresentedViewController(), LastNativeShare()->ShareSheet());
        // Asserted rather than expected, because the lines below index the first alert.
        ASSERT_EQ(sys::ShownAlerts().size(), c.alert ? 1u : 0u);
        if (c.alert)
        {
            EXPECT_EQ(sys::ShownAlerts()[0].title, "Error");
            EXPECT_EQ(sys::ShownAlerts()[0].message, c.alert);
            EXPECT_EQ(sys::ShownAlerts()[0].cancelButtonTitle, "OK");
        }
    }
    // Each share replaced the last one; every presentation went to the root.
    for (const sys::PresentationRecord& r : sys::PresentationLog())
        EXPECT_EQ(r.presenter, &m_RootController);

    // The last row left its "Cannot load image" alert behind, which would make the count below 2.
    sys::ClearShownAlerts();
    const NativeShareAlert alert{"Title", "Message"};
    NativeShareShowAlert(&alert);
    // An alert becomes the last share too, but one without a sheet.
    EXPECT_EQ(LastNativeShare()->ShareSheet(), nullptr);
    ASSERT_EQ(sys::ShownAlerts().size(), 1u);
    EXPECT_EQ(sys::ShownAlerts()[0].title, "Title");
    EXPECT_EQ(sys::ShownAlerts()[0].message, "Message");
    EXPECT_TRUE(sys::ShownAlerts()[0].otherButtonTitles.empty());
    EXPECT_EQ(m_RootController.PresentedViewController(), nullptr); // the replaced sheet went away
}

TEST_F(GamePluginsTest, AchievementReportCarriesTheBannerSwitch)
{
    ASSERT_TRUE(sys::gk::LoadFixtureFromValue(gkfixture::Standard()));
    sys::SetSystemLogSink(&CapturePluginLog);
    g_PluginLog.clear();
    NativeReportAchievement("first", true, 95.5f);
    NativeReportAchievement("second", false, 10.0f);
    NativeReportAchievement("missing", true, 1.0f);
    // One turn of the main loop comes before the checks, so that work the reports queued there has
    // run.
    sys::RunLoop::Main().RunOnce();
    const auto reported = sys::gk::ReportedAchievements();
    // Three reports were made, but the unknown identifier is not recorded; it shows up in the log
    // instead.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].identifier, "first");
    // 95.5 has an exact binary form, so the float passed in equals the double compared here. A
    // value such as 95.1f would differ once widened.
    EXPECT_DOUBLE_EQ(reported[0].percentComplete, 95.5);
    EXPECT_TRUE(reported[0].showsCompletionBanner);
    EXPECT_FALSE(reported[1].showsCompletionBanner);
    // Comparing the whole log also shows that the two accepted reports logged nothing.
    EXPECT_EQ(g_PluginLog, std::vector<std::string>{"Error reporting achievement: Unknown achievement \"missing\""});
}
