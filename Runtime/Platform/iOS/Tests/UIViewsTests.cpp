/*
 * Drives the splash screen, the view notifications, the web page view and both kinds of movie
 * playback against a simulated screen, window and application. The fixtures build on the launched
 * application and put the shared state they change back in TearDown. Work the tested code puts off
 * happens when a test turns the main run loop, so the number of RunOnce calls decides how far a
 * page or movie has come. Effects on the engine are read from the calls and the pause state that
 * Fake() records. Cases that depend on something looked up once per process run in a fresh
 * process.
 */
#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/MoviePlayback.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ViewNotifications.h"
#include "Classes/UI/WebViewController.h"
#include "Platform/System/Application.h"
#include "Platform/System/Device.h"
#include "Platform/System/Notifications.h"
#include "Runtime/Platform/iOS/Tests/AppControllerFixture.h"
#include "TestSupport/FreshProcess.h"

#include <gmock/gmock.h>

namespace
{
// A 2 x 3 grey PNG.
const char kTinyPng[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
                        "\x03\x08\x00\x00\x00\x00\x9c\x81\x81\x5d\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60"
                        "\x80\x02\x00\x00\x09\x00\x01\xfb\x52\xb8\xa9\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Gives a fragment of a property list, a key with its array, and no enclosing dictionary, so a
// test can join further keys before or after it. The names go in unescaped and in the order given.
std::string OrientationsPlist(const std::vector<std::string>& names)
{
    std::string entries = "<key>UISupportedInterfaceOrientations</key><array>";
    for (const std::string& name : names)
        entries += "<string>" + name + "</string>";
    return entries + "</array>";
}

// The splash over a launched application on a simulated device and screen.
class SplashScreenTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        // Copies taken before a test changes the process-wide screens and device. SetDevice also
        // starts from the saved settings, so they must be read first.
        m_Screens = sys::Screens();
        m_Settings = sys::Device::Current().Settings();
        osVersion70Plus = osVersion80Plus = true;
    }
    void TearDown() override
    {
        // The indicator and the splash go while the application they were shown over still stands.
        // The screen, device and version flags are shared by the whole process and would otherwise
        // carry over into the next test.
        HideActivityIndicator();
        HideSplashScreen();
        sys::Screens() = m_Screens;
        sys::Device::Current().Configure(m_Settings);
        osVersion70Plus = osVersion80Plus = false;
        AppControllerTest::TearDown();
    }
    void SetDevice(const std::string& model, double width, double height, double scale)
    {
        // Starts from the saved settings and not from the current ones, so one call leaves nothing
        // behind for the next: just the model differs. The main screen is replaced as a whole.
        sys::DeviceSettings settings = m_Settings;
        settings.model = model;
        sys::Device::Current().Configure(settings);
        sys::MainScreen() = sys::Screen{width, height, scale};
    }
    void WritePng(const std::string& name)
    {
        // The length is given because the picture contains zero bytes, at which a plain C string
        // would end. The 1 taken off is the literal's own closing zero.
        WriteBundleFile(name + ".png", std::string(kTinyPng, sizeof(kTinyPng) - 1));
    }
    // The shown picture's path relative to the bundle: the bundle path and the separator after it
    // are cut off, leaving for example "LaunchImage~667h.png". No splash, no image view and an
    // image view without a picture all give the empty string.
    std::string ShownImage() const
    {
        const SplashScreen* splash = SplashScreen::Instance();
        if (splash == nullptr || splash->imageView() == nullptr || splash->imageView()->GetImage() == nullptr)
            return "";
        return splash->imageView()->GetImage()->path.substr(m_Bundle.size() + 1);
    }

    std::deque<sys::Screen> m_Screens;
    sys::DeviceSettings m_Settings;
};
} // namespace

TEST_F(SplashScreenTest, LaunchImagesAreFoundByDeviceScreenAndOrientation)
{
    struct Case
    {
        const char* model;
        double width, height, scale;
        std::vector<std::string> orientations;
        // The interface orientation as UIKit numbers it: 1 is portrait and 3 is landscape right.
        int32_t statusBar;
        std::vector<std::string> files; // in the bundle, without ".png"
        const char* expected;
    };
    const std::string portrait = "UIInterfaceOrientationPortrait";
    const std::string upsideDown = "UIInterfaceOrientationPortraitUpsideDown";
    const std::string landscape = "UIInterfaceOrientationLandscapeRight";
    // The two iPad rows with the landscape file differ just in the turned screen and the status
    // bar, 3 and then 1. Both expect the same picture, so there the list of orientations decides
    // over the way the device is held.
    const Case cases[] = {
        // The splash does not rotate on this phone: no orientation suffix.
        {"iPhone", 375, 667, 2, {portrait}, 1, {"LaunchImage-800-667h@2x"}, "LaunchImage-800-667h@2x.png"},
        // A zoomed larger phone keeps the 2x picture of its size.
        {"iPhone", 375, 667, 3, {portrait}, 1, {"LaunchImage-800-667h@2x"}, "LaunchImage-800-667h@2x.png"},
        {"iPhone",
         414,
         736,
         3,
         {portrait, upsideDown},
         1,
         {"LaunchImage-800-Portrait-736h@3x"},
         "LaunchImage-800-Portrait-736h@3x.png"},
        {"iPad",
         1024,
         768,
         2,
         {landscape},
         3,
         {"LaunchImage-700-Landscape@2x~ipad"},
         "LaunchImage-700-Landscape@2x~ipad.png"},
        // An orientation the list lacks takes the suffix of the one it has.
        {"iPad",
         768,
         1024,
         2,
         {landscape},
         1,
         {"LaunchImage-700-Landscape@2x~ipad"},
         "LaunchImage-700-Landscape@2x~ipad.png"},
        {"iPhone", 320, 568, 2, {portrait}, 1, {"LaunchImage-700-568h@2x"}, "LaunchImage-700-568h@2x.png"},
        // The asset catalog's picture goes first.
        {"iPhone", 375, 667, 2, {portrait}, 1, {"LaunchImage-800-667h@2x", "LaunchImage~667h"}, "LaunchImage~667h.png"},
        {"iPad",
         768,
         1024,
         2,
         {portrait},
         1,
         {"LaunchImage~iPad", "LaunchImage-700-Portrait@2x~ipad"},
         "LaunchImage~iPad.png"},
        // Nothing matching: the image view shows nothing.
        {"iPhone", 375, 667, 2, {portrait}, 1, {"LaunchImage-700@2x"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The bundle is emptied for each case. A picture left from an earlier row could be found
        // first and hide a wrong search. The directory must exist again before files are written
        // into it.
        std::filesystem::remove_all(m_Bundle);
        std::filesystem::create_directories(m_Bundle);
        SetInfo(OrientationsPlist(c.orientations));
        SetDevice(c.model, c.width, c.height, c.scale);
        // The list, the screen, the orientation and the files are all in place before the splash
        // is shown, since the picture is chosen from them at that moment.
        sys::Application::Shared()->SetStatusBarOrientation(c.statusBar);
        for (const std::string& file : c.files)
            WritePng(file);
        sys::Window window(sys::MainScreenBounds());
        ShowSplashScreen(&window);
        EXPECT_EQ(ShownImage(), c.expected);
        // Hidden at the end of each round, while the window it lies in still exists. The window is
        // a local of the loop body and goes right after.
        HideSplashScreen();
    }
}

TEST_F(SplashScreenTest, ShowsOverTheWindowUntilTheGameUIShows)
{
    // The two fragments join into one list of keys. The style 2 given here is the one the
    // indicator is expected to have further down.
    SetInfo(OrientationsPlist({"UIInterfaceOrientationPortrait"}) +
            "<key>Kavel_LoadingActivityIndicatorStyle</key><integer>2</integer>");
    SetDevice("iPhone", 375, 667, 2);
    WritePng("LaunchImage~667h");
    UseShellViews();
    m_Controller->DidFinishLaunching(sys::PlistValue());

    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    sys::Window* window = m_Controller->window();
    EXPECT_EQ(splash->Superview(), window);
    // The last subview is the frontmost one, so this says that the splash covers whatever else the
    // window holds.
    EXPECT_EQ(window->Subviews().back(), splash);
    EXPECT_EQ(window->RootViewController(), SplashScreenController::Instance());
    // A mask with the bit 1 << orientation set: portrait is 1, and 1 << 1 is 2.
    EXPECT_EQ(SplashScreenController::Instance()->SupportedInterfaceOrientations(), 2);
    EXPECT_EQ(ShownImage(), "LaunchImage~667h.png");
    EXPECT_EQ(splash->imageView()->Frame().width, 375);
    EXPECT_EQ(splash->imageView()->Frame().height, 667);

    ActivityIndicator* indicator = ActivityIndicator::Instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->Style(), 2);
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_EQ(indicator->parent(), splash);
    EXPECT_EQ(indicator->ContentScaleFactor(), 2.0);
    // The frame's middle must be the middle of the 375 x 667 screen: 375 / 2 = 187.5 and 667 / 2 =
    // 333.5.
    EXPECT_EQ(indicator->Frame().x + indicator->Frame().width / 2, 187.5);
    EXPECT_EQ(indicator->Frame().y + indicator->Frame().height / 2, 333.5);
    // One indicator at most.
    ShowActivityIndicator(window, 0);
    EXPECT_EQ(ActivityIndicator::Instance(), indicator);

    // Showing the game UI is what ends the splash: the splash, its controller and the indicator
    // all go, and the window's root controller and front view become the game's.
    ShowGameUI(*m_Controller);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(window->RootViewController(), m_Controller->rootViewController());
    EXPECT_EQ(window->Subviews().back(), m_Controller->rootView());

    // A negative style (the key missing) shows nothing.
    ShowActivityIndicator(window, -1);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
}

// The storyboard name is read once per process: each case runs in a fresh one.
TEST_F(SplashScreenTest, LaunchStoryboardShowsItsNibAndLandscapeOnlyStaysLandscape)
{
    ExpectInFreshProcess(
        [this]
        {
            // The plist is written before the first splash of this process, since the storyboard
            // name is not read a second time.
            SetInfo("<key>UILaunchStoryboardName</key><string>LaunchScreen-iPhone</string>" +
                    OrientationsPlist({"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}));
            SetDevice("iPhone", 375, 667, 2);
            WriteBundleFile("LaunchScreen-iPhone.nib", "nib");
            // This picture would fit the 375 x 667 phone, as in the test above. The missing image
            // view below therefore shows that the storyboard goes before a launch image.
            WritePng("LaunchImage~667h");
            sys::Window window(sys::MainScreenBounds());
            window.MakeKeyAndVisible();
            ShowSplashScreen(&window);
            SplashScreen* splash = SplashScreen::Instance();
            SplashScreenController* controller = SplashScreenController::Instance();
            ASSERT_NE(splash, nullptr);
            EXPECT_NE(splash->xibView(), nullptr);
            EXPECT_EQ(splash->imageView(), nullptr);
            // Landscape right with a storyboard drops landscape left.
            EXPECT_EQ(controller->SupportedInterfaceOrientations(), 8);

            // Turned to orientation 3 over the portrait window, and kept so after a rotation.
            EXPECT_EQ(OrientationAfterTransform(1, splash->Transform()), 3);
            // The bounds are in the splash's own turned coordinates, 667 x 375. The frame is
            // measured in the portrait window, so its width stays 375.
            EXPECT_DOUBLE_EQ(splash->BoundsWidth(), 667);
            EXPECT_DOUBLE_EQ(splash->BoundsHeight(), 375);
            EXPECT_DOUBLE_EQ(splash->Frame().width, 375);
            EXPECT_TRUE(sys::RotateInterface(3, true));
            // The starting orientation is now the controller's and no longer the fixed 1. Together
            // with the splash's transform it must still come out as 3, so a turn made for the
            // portrait window may not be added to the window's own rotation.
            EXPECT_EQ(OrientationAfterTransform(controller->InterfaceOrientation(), splash->Transform()), 3);
            EXPECT_DOUBLE_EQ(splash->BoundsWidth(), 667);
            EXPECT_DOUBLE_EQ(splash->BoundsHeight(), 375);
            EXPECT_DOUBLE_EQ(splash->xibView()->Frame().width, 667);
            HideSplashScreen();
            // The window had no root controller before the splash, and none is left behind when
            // the splash goes.
            EXPECT_EQ(window.RootViewController(), nullptr);
        },
        [this] { TearDown(); });
}

TEST_F(SplashScreenTest, RotatingSplashFollowsTheInterface)
{
    // A 736-point phone rotates its splash; the picture follows the orientation.
    SetInfo(OrientationsPlist({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"}));
    SetDevice("iPhone", 414, 736, 3);
    WritePng("LaunchImage-800-Portrait-736h@3x");
    WritePng("LaunchImage-800-Landscape-736h@3x");
    sys::Window window(sys::MainScreenBounds());
    window.MakeKeyAndVisible();
    ShowSplashScreen(&window);
    EXPECT_EQ(ShownImage(), "LaunchImage-800-Portrait-736h@3x.png");
    // 18 is 2 | 16, UIKit's flexible width and flexible height, so the splash keeps covering its
    // window when the window's size changes.
    EXPECT_EQ(SplashScreen::Instance()->AutoresizingMask(), 18);
    // No second call to show the splash follows: the rotation itself must look for the picture
    // again, and both files are already in the bundle for that.
    EXPECT_TRUE(sys::RotateInterface(3, true));
    EXPECT_EQ(ShownImage(), "LaunchImage-800-Landscape-736h@3x.png");
}

namespace
{
// Records the names it is called with, in order of arrival. It answers two of the view
// notifications.
struct RecordingListener : KavelViewControllerListener
{
    uint32_t AnsweredViewNotifications() const override
    {
        // The mask is what registration goes by: a handler whose bit is missing here is not
        // expected to be called.
        return kAnswersViewDidLayoutSubviews | kAnswersInterfaceDidChangeOrientation;
    }
    void viewDidLayoutSubviews(const sys::Notification& n) override { heard.push_back(n.name); }
    void interfaceDidChangeOrientation(const sys::Notification& n) override { heard.push_back(n.name); }
    std::vector<std::string> heard;
};
} // namespace

TEST(ViewNotifications, OnlyAnsweredNotificationsAreObserved)
{
    // One of the answered names comes first and the other last, with the five unanswered ones
    // between them. The expected list is thus in the order of posting.
    const char* const names[] = {"kKavelViewDidLayoutSubviews",
                                 "kKavelViewDidDisappear",
                                 "kKavelViewWillDisappear",
                                 "kKavelViewDidAppear",
                                 "kKavelViewWillAppear",
                                 "kKavelInterfaceWillChangeOrientation",
                                 "kKavelInterfaceDidChangeOrientation"};
    sys::NotificationCenter& center = sys::NotificationCenter::Default();
    // Used for its address alone. The listener registers without naming a sender, so posts from
    // this one must still reach it.
    int sender = 0;
    {
        RecordingListener listener;
        AddViewNotificationObservers(&listener);
        for (const char* name : names)
            center.Post(name, &sender);
        EXPECT_THAT(listener.heard,
                    testing::ElementsAre("kKavelViewDidLayoutSubviews", "kKavelInterfaceDidChangeOrientation"));
        // After removal the same seven posts may add nothing, so the count stays at the two
        // already heard.
        RemoveViewNotificationObservers(&listener);
        for (const char* name : names)
            center.Post(name, nullptr);
        EXPECT_EQ(listener.heard.size(), 2u);
        // A listener that goes away while registered is not called again.
        AddViewNotificationObservers(&listener);
    }
    // The listener was destroyed at the end of the block while still registered. No value is
    // compared here: what counts is that the posts do not reach the dead object.
    for (const char* name : names)
        center.Post(name, nullptr);
}

namespace
{
// A web view controller over a key window of the launched application.
class WebViewControllerTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        m_Window.MakeKeyAndVisible();
        // Hidden to begin with, so that a test can see the page bring the status bar back and the
        // closing hide it again.
        sys::Application::Shared()->SetStatusBarHidden(true);
    }
    void TearDown() override
    {
        // The load failure is a setting of the web view class and not of one object, so it would
        // outlast the test that set it.
        sys::WebView::SetLoadFailure(std::nullopt);
        AppControllerTest::TearDown();
    }
    // Sends one touch twice under the same id, first in the phase a new touch has and then ended,
    // at the same point. Each tap takes a fresh id so that it cannot be mistaken for an earlier
    // one.
    void Tap(double x, double y)
    {
        sys::Touch touch;
        touch.id = ++m_Touches;
        touch.x = x;
        touch.y = y;
        m_Window.SendTouch(touch);
        touch.phase = sys::kTouchEnded;
        m_Window.SendTouch(touch);
    }

    sys::Window m_Window{sys::Rect{0.0, 0.0, 320.0, 480.0}};
    int64_t m_Touches = 0;
};

bool SameFrame(const sys::Rect& a, const sys::Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
} // namespace

TEST_F(WebViewControllerTest, ShowsThePageOverTheGameAndCloses)
{
    WebViewController controller;
    sys::WebView* web = controller.webView();
    sys::Button* close = controller.closeButton();
    // The layout fills the 480 points of height: 16 left free at the top, 432 for the page and 32
    // for the button, which starts at 16 + 432 = 448.
    EXPECT_TRUE(SameFrame(web->Frame(), sys::Rect{0, 16, 320, 432}));
    EXPECT_TRUE(SameFrame(close->Frame(), sys::Rect{0, 448, 320, 32}));
    EXPECT_EQ(close->Title(), "Close");
    EXPECT_TRUE(web->ScalesPageToFit());
    EXPECT_EQ(web->BackgroundColor(), sys::Color::White());
    EXPECT_EQ(close->BackgroundColor(), sys::Color::Clear());
    // Building the controller creates both views but shows neither. They enter the window with
    // load.
    EXPECT_TRUE(m_Window.Subviews().empty());

    // Shown again after closing, each time with the status bar.
    for (int round = 0; round < 2; ++round)
    {
        controller.load("https://example.com/news?page=1");
        EXPECT_THAT(m_Window.Subviews(), testing::ElementsAre(web, close));
        EXPECT_FALSE(sys::Application::Shared()->IsStatusBarHidden());
        // Both rounds use the same web view, so its requests add up: one after the first round,
        // two after the second.
        EXPECT_EQ(web->Requests().size(), round + 1u);
        EXPECT_EQ(web->Requests().back(), "https://example.com/news?page=1");
        // Gives the load's outcome a chance to arrive. The page stays empty of HTML because the
        // controller writes its own text just for an error.
        sys::RunLoop::Main().RunOnce();
        EXPECT_EQ(web->HTML(), "");

        // The player was not paused by the page: closing sets it running all the same.
        Fake().calls.clear();
        // Inside the Close button, which reaches from y = 448 to 480.
        Tap(100, 460);
        EXPECT_TRUE(m_Window.Subviews().empty());
        EXPECT_EQ(web->Superview(), nullptr);
        EXPECT_TRUE(sys::Application::Shared()->IsStatusBarHidden());
        EXPECT_THAT(Fake().calls, testing::ElementsAre("setPlayerPause 0 notify"));
    }
}

TEST_F(WebViewControllerTest, FailedLoadsShowTheEscapedErrorAndBadStringsLoadNothing)
{
    // The message holds all five characters that HTML gives a meaning: quote, greater, less,
    // apostrophe and ampersand. The ampersands that the escapes bring in must not be escaped
    // again, or &quot; would turn into &amp;quot;.
    sys::WebView::SetLoadFailure(
        sys::WebError{"NSURLErrorDomain", -1003, "No server at http://a.example/\"><script>alert('x')</script>&"});
    WebViewController controller;
    controller.load("http://a.example/");
    // The failure is not reported from within load. It arrives with the next turn of the run loop.
    EXPECT_EQ(controller.webView()->HTML(), "");
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(controller.webView()->HTML(),
              "<html><center><font size=+5 color='red'>An error occurred:<br>No server at "
              "http://a.example/&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;</font></center></html>");
    EXPECT_EQ(controller.webView()->HTMLBaseURL(), "");
    // The error page itself loads; the Close button still works.
    sys::RunLoop::Main().RunOnce();
    // The failure is still set at this point. An idle loop for the next second shows that showing
    // the error page does not start another failing load, which would go round without end.
    EXPECT_TRUE(sys::RunLoop::Main().IsIdleUntil(sys::RunLoop::Main().Now() + 1.0));
    controller.action(controller.closeButton());
    EXPECT_TRUE(m_Window.Subviews().empty());

    sys::WebView::SetLoadFailure(std::nullopt);
    // In a URL a percent sign needs two hex digits after it: %zz has none and %4 has one. Spaces
    // and angle brackets must be written as such escapes.
    for (const char* text : {"", "not a url", "http://example.com/%zz", "http://example.com/<b>", "http://h/%4"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(sys::URLWithString(text), std::nullopt);
        // Made anew for each string and destroyed at the end of the round, which takes its views
        // out again. So the window holds two views each time, and the number does not grow.
        WebViewController other;
        other.load(text);
        // The page and its button show even when there is nothing to load, so the user has a way
        // to close them.
        EXPECT_EQ(m_Window.Subviews().size(), 2u);
        sys::RunLoop::Main().RunOnce();
        EXPECT_TRUE(other.webView()->Requests().empty());
        EXPECT_EQ(other.webView()->HTML(), "");
    }
    // Released: nothing of it stays in the window.
    EXPECT_TRUE(m_Window.Subviews().empty());
    // A well-formed escape passes unchanged: %20 is neither decoded nor escaped a second time.
    EXPECT_EQ(sys::URLWithString("http://example.com/a%20b?x=1#top"), "http://example.com/a%20b?x=1#top");
}

TEST_F(WebViewControllerTest, ReleaseDropsALoadInFlight)
{
    // With a failure set, a reply that still arrived would have an error to show on a controller
    // that is already gone.
    sys::WebView::SetLoadFailure(sys::WebError{"d", 1, "gone"});
    {
        WebViewController controller;
        controller.load("http://example.com/");
    }
    EXPECT_TRUE(m_Window.Subviews().empty());
    // The reply that was due finds nobody and is never delivered.
    EXPECT_TRUE(sys::RunLoop::Main().IsIdleUntil(sys::RunLoop::Main().Now() + 1.0));
    sys::RunLoop::Main().RunOnce();
}

namespace
{
const char kMovieURL[] = "file:///Data/Raw/intro.mp4";

// What a movie's video player did, for the view-controller variant.
struct FakeVideoPlayer : MovieVideoPlayer
{
    explicit FakeVideoPlayer(VideoPlayerDelegate& d) : delegate(d) { Last() = this; }
    ~FakeVideoPlayer() override
    {
        // Clears the pointer just when it is its own. If a newer player has been made meanwhile,
        // destroying the older one leaves the newer one reachable.
        if (Last() == this)
            Last() = nullptr;
    }
    bool loadVideo(const std::string& url) override
    {
        calls.push_back("load " + url);
        return Loads();
    }
    // Its own address under another type, good for comparing and nothing else. It must not be used
    // as a real player object.
    sys::Player* player() const override { return reinterpret_cast<sys::Player*>(const_cast<FakeVideoPlayer*>(this)); }
    double videoWidth() const override { return Size().first; }
    double videoHeight() const override { return Size().second; }
    bool playVideoPlayer() override
    {
        calls.push_back("play");
        return true;
    }
    void unloadPlayer() override { calls.push_back("unload"); }

    // Like the two settings below, kept for the whole process because the playback creates the
    // player itself and a test has no other way to it. SetUp resets the settings, while the
    // destructor clears this pointer.
    static FakeVideoPlayer*& Last()
    {
        static FakeVideoPlayer* last = nullptr;
        return last;
    }
    static bool& Loads()
    {
        static bool loads = true;
        return loads;
    }
    static std::pair<double, double>& Size()
    {
        static std::pair<double, double> size{1334.0, 750.0};
        return size;
    }

    VideoPlayerDelegate& delegate;
    std::vector<std::string> calls;
};

// Movies over a launched application whose game UI shows (667 x 375 points).
class MoviePlaybackTest : public AppControllerTest
{
protected:
    // Launching brings up the splash, so it is hidden and the game's root view and controller are
    // put in place by hand. The recorded calls are cleared last, so that what the launch told the
    // engine does not count as a movie's doing.
    void SetUp() override
    {
        AppControllerTest::SetUp();
        UseShellViews();
        m_Controller->DidFinishLaunching(sys::PlistValue());
        HideSplashScreen();
        m_Controller->window()->AddSubview(m_Controller->rootView());
        m_Controller->window()->SetRootViewController(m_Controller->rootViewController());
        sys::RegisterMovie(kMovieURL, sys::MovieDescription{sys::kMovieSourceTypeFile, 3, 1334, 750, 4.0});
        FakeVideoPlayer::Loads() = true;
        FakeVideoPlayer::Size() = {1334.0, 750.0};
        // From here on each view-controller movie gets a fake player. TearDown sets the factory
        // back to null.
        SetMovieVideoPlayerFactory([](VideoPlayerDelegate& d) -> std::unique_ptr<MovieVideoPlayer>
                                   { return std::make_unique<FakeVideoPlayer>(d); });
        Fake().calls.clear();
    }
    void TearDown() override
    {
        // A movie left running by a failed check is finished first, while its player factory, the
        // registered movies and the application's views are still there.
        if (MPVideoPlayback::Current() != nullptr)
            MPVideoPlayback::Current()->finish();
        if (AVKitVideoPlayback::Current() != nullptr)
            AVKitVideoPlayback::Current()->finish();
        SetMovieVideoPlayerFactory(nullptr);
        sys::ForgetMovies();
        AppControllerTest::TearDown();
    }
    sys::View* Root() const { return m_Controller->rootView(); }

public:
    // Public because the case tables call it through a MoviePlaybackTest reference. A test class
    // derived from the fixture may reach protected members just through its own type.
    void Touch(sys::TouchPhase last)
    {
        sys::Touch touch;
        touch.id = ++m_Touches;
        touch.x = 100;
        touch.y = 100;
        m_Controller->window()->SendTouch(touch);
        touch.phase = last;
        m_Controller->window()->SendTouch(touch);
    }
    // The engine's pause requests since the last look.
    std::vector<std::string> PauseCalls()
    {
        std::vector<std::string> pauses;
        for (const std::string& call : Fake().calls)
            if (call.rfind("setPlayerPause", 0) == 0)
                pauses.push_back(call);
        // Drops the other calls too, so each look reports what came after the one before. A test
        // can also call this just to forget.
        Fake().calls.clear();
        return pauses;
    }

protected:
    // Starts a movie with the cancel view and takes it to the prepared state. The result is null
    // if the movie has already ended by then, and the playback stays its owner's: the pointer is
    // good until the movie finishes.
    MPVideoPlayback* StartMP(const std::string& url, int64_t scaling = 1)
    {
        MPVideoPlayback::initAndPlay(url, sys::Color::Black(), 2, scaling, true);
        sys::RunLoop::Main().RunOnce(); // the start
        sys::RunLoop::Main().RunOnce(); // the player prepared
        return MPVideoPlayback::Current();
    }

    int64_t m_Touches = 0;
};
} // namespace

// The aspects need not be equal to the last digit: 1920 / 1080 is 1.7778 and 1334 / 750 is 1.7787,
// which still counts as the same, while 640 / 480 is 1.3333 and does not. A size of zero on either
// side gives false.
TEST(MoviePlayback, AspectFillOnlyForTheScreensAspect)
{
    struct Case
    {
        double videoWidth, videoHeight, screenWidth, screenHeight;
        bool expected;
    };
    const Case cases[] = {
        {1334, 750, 667, 375, true},    {1920, 1080, 1334, 750, true}, {640, 480, 1334, 750, false},
        {1920, 1080, 1024, 768, false}, {0, 0, 667, 375, false},       {1334, 750, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckScalingModeAspectFill(c.videoWidth, c.videoHeight, c.screenWidth, c.screenHeight), c.expected)
            << c.videoWidth << "x" << c.videoHeight << " on " << c.screenWidth << "x" << c.screenHeight;
}

TEST_F(MoviePlaybackTest, MoviePlayerMoviesPauseTheEngineUntilTheyEnd)
{
    struct Case
    {
        const char* name;
        const char* url;
        // How the movie is brought to its end. Null means that it must end by itself, as with the
        // unknown source.
        void (*end)(MoviePlaybackTest&, MPVideoPlayback&);
    };
    const Case cases[] = {
        {"end of playback", kMovieURL, [](MoviePlaybackTest&, MPVideoPlayback& m) { m.moviePlayer()->PlayToEnd(); }},
        {"full screen left", kMovieURL,
         [](MoviePlaybackTest&, MPVideoPlayback& m) { m.moviePlayer()->ExitFullscreen(); }},
        {"touch on the cancel view", kMovieURL,
         [](MoviePlaybackTest& t, MPVideoPlayback&) { t.Touch(sys::kTouchEnded); }},
        {"unknown source", "file:///Data/Raw/missing.mp4", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A weak pointer, so the test does not keep the playback alive. That it has expired at the
        // end shows that finishing lets go of the last owner.
        std::weak_ptr<MPVideoPlayback> started = MPVideoPlayback::initAndPlay(c.url, sys::Color::Black(), 2, 1, true);
        // Paused at once; the movie itself starts after this call returns.
        EXPECT_THAT(PauseCalls(), testing::ElementsAre("setPlayerPause 2 notify"));
        ASSERT_NE(MPVideoPlayback::Current(), nullptr);
        // The playback exists and holds the pause, but its player is made on the next turn of the
        // run loop.
        EXPECT_EQ(MPVideoPlayback::Current()->moviePlayer(), nullptr);
        sys::RunLoop::Main().RunOnce();
        MPVideoPlayback* movie = MPVideoPlayback::Current();
        ASSERT_NE(movie, nullptr);
        ASSERT_NE(movie->moviePlayer(), nullptr);
        EXPECT_EQ(movie->moviePlayer()->ControlStyle(), 2);
        EXPECT_EQ(movie->moviePlayer()->BackgroundColor(), sys::Color::Black());
        CancelOnTouchView* cancel = movie->cancelOnTouchView();
        ASSERT_NE(cancel, nullptr);
        // The views are nested: the cancel view lies in the root view and the movie's view in the
        // cancel view, so a touch on the picture can reach the cancel view.
        EXPECT_EQ(cancel->Superview(), Root());
        EXPECT_EQ(movie->moviePlayer()->GetView()->Superview(), cancel);
        EXPECT_EQ(cancel->Frame().width, 667);
        EXPECT_EQ(movie->moviePlayer()->GetView()->Frame().height, 375);
        // The second turn settles the source: a known movie plays after it, and the unknown one
        // has ended and resumed the engine.
        sys::RunLoop::Main().RunOnce();
        if (c.end != nullptr)
        {
            EXPECT_EQ(movie->moviePlayer()->PlaybackState(), sys::kMoviePlaybackPlaying);
            // The engine was paused when the movie was asked for, and starting to play may not ask
            // for it again.
            EXPECT_TRUE(PauseCalls().empty());
            c.end(*this, *movie);
        }
        // The raw movie pointer is dead from here on, so the checks go through Current and the
        // weak pointer.
        EXPECT_EQ(MPVideoPlayback::Current(), nullptr);
        EXPECT_TRUE(started.expired());
        EXPECT_TRUE(Root()->Subviews().empty());
        EXPECT_THAT(PauseCalls(), testing::ElementsAre("setPlayerPause 0 notify"));
    }
}

TEST_F(MoviePlaybackTest, MoviePlayerMoviesKeepPlayingThroughRouteChangesAndCancelledTouches)
{
    MPVideoPlayback* movie = StartMP(kMovieURL);
    ASSERT_NE(movie, nullptr);
    // A touch the system cancels does not end the movie.
    Touch(sys::kTouchCancelled);
    // Still the same object, not a movie started anew. The lines below go on using the pointer.
    ASSERT_EQ(MPVideoPlayback::Current(), movie);
    // Headphones unplugged: the system pauses the movie, which plays on.
    sys::ChangeAudioRoute(2);
    EXPECT_EQ(movie->moviePlayer()->PlaybackState(), sys::kMoviePlaybackPlaying);

    // The layout follows the root view.
    Root()->SetFrame(sys::Rect{0, 0, 375, 667});
    // The cancel view is checked after the root view's layout, and the movie's view after the
    // layout notification. Each must take the new portrait size, 375 x 667.
    Root()->LayoutSubviews();
    EXPECT_EQ(movie->cancelOnTouchView()->Frame().width, 375);
    sys::NotificationCenter::Default().Post("kKavelViewDidLayoutSubviews", nullptr);
    EXPECT_EQ(movie->moviePlayer()->GetView()->Frame().height, 667);
}

TEST_F(MoviePlaybackTest, MoviesOfTheScreensAspectFillIt)
{
    struct Case
    {
        double width, height;
        int64_t scaling, expected;
    };
    // Scaling 1, aspect fit, becomes 2, aspect fill, when the movie has the screen's aspect: 1334
    // x 750 on 667 x 375. A 640 x 480 movie keeps 1, and a mode other than fit, here 3, is left as
    // asked even when the aspect matches.
    const Case cases[] = {{1334, 750, 1, 2}, {640, 480, 1, 1}, {1334, 750, 3, 3}};
    for (const Case& c : cases)
    {
        // Registered again under the same address, so the size of this case is the one the player
        // finds.
        sys::RegisterMovie(kMovieURL, sys::MovieDescription{sys::kMovieSourceTypeFile, 1, c.width, c.height, 1.0});
        MPVideoPlayback* movie = StartMP(kMovieURL, c.scaling);
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->scalingMode(), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(movie->moviePlayer()->ScalingMode(), c.expected);
        movie->finish();
    }
}

TEST_F(MoviePlaybackTest, FinishingResumesOnlyAnEngineItPausedAndOnlyOnce)
{
    // Holding the pointer keeps the playback alive after it finishes, so finish can be called
    // twice. The last argument is false: no cancel view is made, and the movie's view lies
    // directly in the root view.
    std::shared_ptr<MPVideoPlayback> held = MPVideoPlayback::initAndPlay(kMovieURL, sys::Color::Black(), 2, 1, false);
    sys::RunLoop::Main().RunOnce();
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(held->cancelOnTouchView(), nullptr);
    EXPECT_EQ(held->moviePlayer()->GetView()->Superview(), Root());
    // Someone else resumed the engine: the end leaves it alone.
    Fake().pauseState = 0;
    PauseCalls();
    held->finish();
    EXPECT_TRUE(PauseCalls().empty());
    // Paused again by someone else: finishing again (the release) keeps that pause.
    Fake().pauseState = 2;
    held->finish();
    held.reset();
    EXPECT_TRUE(PauseCalls().empty());
    EXPECT_EQ(MPVideoPlayback::Current(), nullptr);

    // A movie released before its start never starts, and the engine runs again.
    Fake().pauseState = 0;
    MPVideoPlayback::initAndPlay(kMovieURL, sys::Color::Black(), 2, 1, false);
    // Finished before the run loop turned, while the start was still waiting. The next turn must
    // find nothing to start and put no view into the root view.
    MPVideoPlayback::Current()->finish();
    sys::RunLoop::Main().RunOnce();
    EXPECT_TRUE(Root()->Subviews().empty());
    EXPECT_EQ(Fake().pauseState, 0);
}

TEST_F(MoviePlaybackTest, PlayerViewControllerMoviesShowWhenReadyAndEndWithTheVideo)
{
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    // The controller follows the application's root controller's orientations.
    EXPECT_EQ(sys::PlayerViewController().SupportedInterfaceOrientations(),
              m_Controller->rootViewController()->SupportedInterfaceOrientations());
    struct Case
    {
        const char* name;
        // The video's size decides the gravity. Each case asks for aspect fit, 1334 x 750 has the
        // aspect of the 667 x 375 screen and is turned to fill, and 640 x 480 stays as asked.
        std::pair<double, double> size;
        const char* expectedGravity;
        void (*end)(MoviePlaybackTest&, AVKitVideoPlayback&);
    };
    const Case cases[] = {
        {"video ends",
         {1334, 750},
         sys::kVideoGravityResizeAspectFill,
         [](MoviePlaybackTest&, AVKitVideoPlayback&)
         { FakeVideoPlayer::Last()->delegate.onPlayerDidFinishPlayingVideo(); }},
        {"player error",
         {640, 480},
         sys::kVideoGravityResizeAspect,
         [](MoviePlaybackTest&, AVKitVideoPlayback&) { FakeVideoPlayer::Last()->delegate.onPlayerError(nullptr); }},
        {"user dismisses",
         {640, 480},
         sys::kVideoGravityResizeAspect,
         [](MoviePlaybackTest&, AVKitVideoPlayback& m) { m.videoViewController()->Dismiss(); }},
        {"tap",
         {640, 480},
         sys::kVideoGravityResizeAspect,
         [](MoviePlaybackTest&, AVKitVideoPlayback& m) { m.handleTap(sys::kGestureRecognizerStateEnded); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the movie starts, because the player is made by the playback and reads its
        // size from this shared setting.
        FakeVideoPlayer::Size() = c.size;
        AVKitVideoPlayback::initAndPlay(kMovieURL, sys::Color::White(), false, sys::kVideoGravityResizeAspect, true);
        EXPECT_THAT(PauseCalls(), testing::ElementsAre("setPlayerPause 2 notify"));
        sys::RunLoop::Main().RunOnce();
        AVKitVideoPlayback* movie = AVKitVideoPlayback::Current();
        ASSERT_NE(movie, nullptr);
        sys::PlayerViewController* controller = movie->videoViewController();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(FakeVideoPlayer::Last(), nullptr);
        // The video is loaded but not yet played: "play" joins the list after the ready callback.
        EXPECT_THAT(FakeVideoPlayer::Last()->calls, testing::ElementsAre(std::string("load ") + kMovieURL));
        EXPECT_FALSE(controller->ShowsPlaybackControls());
        EXPECT_EQ(controller->BackgroundColor(), sys::Color::White());
        EXPECT_EQ(movie->cancelOnTouchView()->Superview(), controller->GetView());
        // Nothing shows before the video is ready.
        EXPECT_EQ(m_Controller->topMostController(), m_Controller->rootViewController());
        // A tap that has not ended is no cancel.
        movie->handleTap(1);

        // The ready callback does the rest in one go, without a turn of the run loop: the
        // controller is presented, gets the player and its gravity, and the video is told to play.
        FakeVideoPlayer::Last()->delegate.onPlayerReady();
        EXPECT_EQ(m_Controller->topMostController(), controller);
        EXPECT_EQ(controller->GetPlayer(), FakeVideoPlayer::Last()->player());
        EXPECT_EQ(controller->VideoGravity(), c.expectedGravity);
        EXPECT_THAT(FakeVideoPlayer::Last()->calls, testing::ElementsAre(std::string("load ") + kMovieURL, "play"));

        // Ending is immediate as well. In the first two cases the player is destroyed by the time
        // its own delegate call returns, so neither side may use it after that call.
        c.end(*this, *movie);
        EXPECT_EQ(AVKitVideoPlayback::Current(), nullptr);
        EXPECT_EQ(FakeVideoPlayer::Last(), nullptr);
        EXPECT_EQ(m_Controller->topMostController(), m_Controller->rootViewController());
        EXPECT_THAT(PauseCalls(), testing::ElementsAre("setPlayerPause 0 notify"));
    }

    // A video that cannot be loaded ends at once.
    FakeVideoPlayer::Loads() = false;
    AVKitVideoPlayback::initAndPlay("not a movie", sys::Color::Black(), true, sys::kVideoGravityResize, false);
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(AVKitVideoPlayback::Current(), nullptr);
    // The pause and the resume both stand here, as no look was taken between them. A movie that
    // never showed must still give the engine back.
    EXPECT_THAT(PauseCalls(), testing::ElementsAre("setPlayerPause 2 notify", "setPlayerPause 0 notify"));
}

// The class is looked up once per process: the absent case runs in a fresh one.
TEST_F(MoviePlaybackTest, WithoutThePlayerViewControllerMoviesEndAtOnce)
{
    ExpectInFreshProcess(
        [this]
        {
            // Before the first question about support in this process, since the answer is then
            // kept.
            sys::Bundle::Main().SetFrameworkAvailable("AVKit", false);
            EXPECT_FALSE(AVKitVideoPlayback::IsSupported());
            AVKitVideoPlayback::initAndPlay(kMovieURL, sys::Color::Black(), true, sys::kVideoGravityResizeAspect, true);
            sys::RunLoop::Main().RunOnce();
            EXPECT_EQ(AVKitVideoPlayback::Current(), nullptr);
            // The engine ends up running although a movie was asked for: a missing class may not
            // leave it paused.
            EXPECT_EQ(Fake().pauseState, 0);
        },
        [this] { TearDown(); });
}
