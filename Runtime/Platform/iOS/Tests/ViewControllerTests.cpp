/*
 * Checks how the application's orientation, root view controller and main view follow rotation.
 * Plain tests cover the arithmetic that turns an orientation and a transform into a new
 * orientation. The fixture tests launch the application over a fake engine, whose requested and
 * enabled orientations decide the mask of the autorotating controller and the root controller that
 * checkOrientationRequest installs. System rotations come from the other side, through callbacks
 * of the controllers, and update the application's orientation. The system version flag, the view
 * animation switch and the assertion handler are global, so their state can reach from one test
 * into the next.
 */
#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Classes/KavelViewController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/System/Application.h"
#include "Platform/System/Notifications.h"
#include "Runtime/Platform/iOS/Tests/AppControllerFixture.h"

#include <cmath>
#include <gmock/gmock.h>

using testing::ElementsAre;

TEST(OrientationSupport, RotationsBetweenOrientationsLeadWhereTheySay)
{
    // Every pair: the transform between two orientations leads from the first to the second.
    for (int32_t from = 1; from <= 4; ++from)
        for (int32_t to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to)
                << from << " -> " << to;

    struct Case
    {
        int32_t orientation;
        double degrees;
        int32_t expected;
    };
    // Turning by 90 degrees runs through 1, 3, 2, 4 and back to 1. Two steps from 1 therefore give
    // 2 in either direction, and -90 from 1 goes back to 4.
    const Case cases[] = {{1, 90, 3}, {1, 180, 2}, {1, -180, 2}, {1, -90, 4}, {2, 90, 4}, {4, -90, 2}, {3, 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.orientation, sys::AffineTransform::Rotation(c.degrees * M_PI / 180.0)),
                  c.expected)
            << c.orientation << " by " << c.degrees;

    EXPECT_EQ(ClampOrientation(4), 4);
    // Values outside 1 to 4 fall back to 1, both in the clamp and when a controller holds one,
    // here 6.
    EXPECT_EQ(ClampOrientation(5), 1);
    sys::ViewController controller;
    controller.SetInterfaceOrientation(6);
    EXPECT_EQ(InterfaceOrientationOf(&controller), 1);
}

TEST(OrientationSupport, OddAnglesAndOrientationsAreReportedAndKept)
{
    CaptureAssertionReports();
    // 45 degrees is no quarter turn, so the assertion reports it and the orientation stays as it
    // was.
    EXPECT_EQ(OrientationAfterTransform(1, sys::AffineTransform::Rotation(M_PI / 4.0)), 1);
    EXPECT_THAT(AssertionReports(),
                ElementsAre("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180"));
    // A zero transform (no coordinator) is no rotation.
    EXPECT_EQ(OrientationAfterTransform(2, sys::AffineTransform::Zero()), 2);
    // Takes the capturing handler out again, so that it does not catch the reports of later tests.
    sys::SetAssertionHandler(nullptr);

    testing::internal::CaptureStdout();
    // The angle is allowed here but orientation 7 is not one of 1 to 4, so the result is a printed
    // line instead of an assertion, and 7 comes back unchanged.
    EXPECT_EQ(OrientationAfterTransform(7, sys::AffineTransform::Rotation(M_PI / 2.0)), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
}

namespace
{
// The shell's own main view and UI steps over the fake engine.
class ViewControllerTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        UseShellViews();
        m_Posted = sys::NotificationCenter::Default().AddObserver(
            "", [this](const sys::Notification& n) { m_Notifications.push_back(n.name); });
    }
    void TearDown() override
    {
        // The observer's lambda holds the address of this fixture, so it is removed before the
        // fixture goes away. The version flag and the animation switch would otherwise carry over
        // into the next test.
        sys::NotificationCenter::Default().RemoveObserver(m_Posted);
        osVersion80Plus = false;
        sys::SetViewAnimationsEnabled(true);
        AppControllerTest::TearDown();
    }
    KavelAppController& Launch()
    {
        m_Controller->DidFinishLaunching(sys::PlistValue());
        // Whatever launching posted is forgotten, so Posted answers for the test's own steps
        // alone.
        m_Notifications.clear();
        return *m_Controller;
    }
    bool Posted(const std::string& name) const
    {
        return std::find(m_Notifications.begin(), m_Notifications.end(), name) != m_Notifications.end();
    }

    uint64_t m_Posted = 0;
    std::vector<std::string> m_Notifications;
};
} // namespace

TEST_F(ViewControllerTest, ControllersAnswerTheirOrientationMasks)
{
    Launch();
    // A mask is 1 shifted left by the orientation: 1 gives 2, 2 gives 4, 3 gives 8 and 4 gives 16.
    // Together they make 30, which the autorotating controller answers below when all four are
    // enabled.
    const std::pair<std::unique_ptr<sys::ViewController>, int32_t> fixed[] = {
        {std::make_unique<KavelPortraitOnlyViewController>(), 2},
        {std::make_unique<KavelPortraitUpsideDownOnlyViewController>(), 4},
        {std::make_unique<KavelLandscapeRightOnlyViewController>(), 8},
        {std::make_unique<KavelLandscapeLeftOnlyViewController>(), 16}};
    for (const auto& [controller, mask] : fixed)
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), mask);

    KavelDefaultViewController autorotating;
    Fake().requestedOrientation = 5; // automatic rotation
    Fake().enabledOrientations = 1;  // portrait only
    EXPECT_EQ(autorotating.SupportedInterfaceOrientations(), 2);
    Fake().enabledOrientations = 0xF;
    EXPECT_EQ(autorotating.SupportedInterfaceOrientations(), 30);
    EXPECT_TRUE(AssertionReports().empty());
    // A fixed request contradicts the autorotating controller, so asking for its mask is reported.
    Fake().requestedOrientation = 1;
    autorotating.SupportedInterfaceOrientations();
    EXPECT_THAT(AssertionReports(),
                ElementsAre("KavelDefaultViewController should be used only if kavel is set to autorotate"));
}

TEST_F(ViewControllerTest, BadOrientationsAreReportedAndGiveNoController)
{
    KavelAppController& app = Launch();
    AssertionReports().clear();
    // The first call adds one report. The second adds two, its own text with the capital B and
    // then the text of the first call, which accounts for the three reports and their order.
    EXPECT_EQ(app.createKavelViewControllerForOrientation(5), nullptr);
    EXPECT_EQ(app.createRootViewControllerForOrientation(0), nullptr);
    EXPECT_THAT(AssertionReports(), ElementsAre("bad UIInterfaceOrientation provided", "Bad UIInterfaceOrientation provided",
                                                "bad UIInterfaceOrientation provided"));
    // Root controllers are made once and kept.
    sys::ViewController* landscape = app.createRootViewControllerForOrientation(3);
    EXPECT_NE(dynamic_cast<KavelLandscapeRightOnlyViewController*>(landscape), nullptr);
    EXPECT_EQ(app.createRootViewControllerForOrientation(3), landscape);
}

TEST_F(ViewControllerTest, CreateUIShowsTheMainViewInItsRootController)
{
    KavelAppController& app = Launch();
    EXPECT_TRUE(AssertionReports().empty());
    ASSERT_NE(app.rootViewController(), nullptr);
    EXPECT_NE(dynamic_cast<KavelPortraitOnlyViewController*>(app.rootViewController()), nullptr);
    EXPECT_EQ(app.rootView(), app.kavelView());
    EXPECT_EQ(app.rootViewController()->GetView(), app.kavelView());
    // 18 is 2 + 16, the platform's flexible width and flexible height, so the view is resized
    // along with its parent.
    EXPECT_EQ(app.kavelView()->AutoresizingMask(), 18);
    EXPECT_EQ(app.interfaceOrientation(), 1);
    EXPECT_TRUE(app.window()->IsKeyWindow());
    EXPECT_FALSE(sys::ViewAnimationsEnabled());
}

TEST_F(ViewControllerTest, CreateUIReportsMissingPieces)
{
    // Removed before launching, so no main view is made. That leaves no root view either, so both
    // checks report, and launching still returns.
    GetKavelShellInterface().createKavelView = nullptr;
    Launch();
    EXPECT_THAT(AssertionReports(),
                ElementsAre("_kavelView should be inited at this point", "_rootView  should be inited at this point"));
}

TEST_F(ViewControllerTest, OrientationRequestsSwitchRootControllers)
{
    KavelAppController& app = Launch();
    sys::ViewController* portrait = app.rootViewController();
    engineStarted = true;

    // A fixed request for the current orientation changes nothing.
    app.checkOrientationRequest();
    EXPECT_EQ(app.rootViewController(), portrait);

    Fake().requestedOrientation = 3;
    app.checkOrientationRequest();
    // The main view belongs to one controller at a time: the new one holds it and the old one has
    // none. The application, the view's content and the status bar must agree on the orientation,
    // and no transaction may be left open.
    sys::ViewController* landscape = app.rootViewController();
    EXPECT_NE(dynamic_cast<KavelLandscapeRightOnlyViewController*>(landscape), nullptr);
    EXPECT_EQ(app.window()->RootViewController(), landscape);
    EXPECT_EQ(landscape->GetView(), app.kavelView());
    EXPECT_EQ(portrait->GetView(), nullptr);
    EXPECT_EQ(app.interfaceOrientation(), 3);
    EXPECT_EQ(app.kavelView()->ContentOrientation(), 3);
    EXPECT_EQ(sys::Application::Shared()->StatusBarOrientation(), 3);
    EXPECT_EQ(sys::OpenTransactions(), 0);

    // Automatic rotation: the autorotating controller, then a fresh rotation check.
    Fake().requestedOrientation = 5;
    // The counter is shared by the controllers, so only its growth is compared. The first check
    // swaps the controller and adds one attempt; the repeat finds nothing to change and adds none.
    const int attempts = sys::ViewController::RotationAttempts();
    app.checkOrientationRequest();
    EXPECT_NE(dynamic_cast<KavelDefaultViewController*>(app.rootViewController()), nullptr);
    EXPECT_EQ(sys::ViewController::RotationAttempts(), attempts + 1);
    app.checkOrientationRequest();
    EXPECT_EQ(sys::ViewController::RotationAttempts(), attempts + 1);

    // The current orientation asked for while the autorotating controller is root fixes it again.
    Fake().requestedOrientation = 3;
    // The orientation is already 3, yet the root controller has to change. The landscape
    // controller made earlier comes back, not a new one.
    app.checkOrientationRequest();
    EXPECT_EQ(app.rootViewController(), landscape);
}

TEST_F(ViewControllerTest, RotationHandlersFollowTheSystemVersion)
{
    KavelAppController& app = Launch();
    Fake().requestedOrientation = 5;
    Fake().enabledOrientations = 0xF;

    // Below 8.0: will and did rotate, with the interface notifications.
    KavelDefaultViewController old;
    old.WillRotateToInterfaceOrientation(3, 0.3);
    EXPECT_EQ(app.interfaceOrientation(), 3);
    // Launching leaves view animations off, and after this step they have to be on again.
    old.DidRotateFromInterfaceOrientation(1);
    EXPECT_TRUE(Posted("kKavelInterfaceWillChangeOrientation"));
    EXPECT_TRUE(Posted("kKavelInterfaceDidChangeOrientation"));
    EXPECT_TRUE(sys::ViewAnimationsEnabled());

    // From 8.0: only the transition, and no interface notifications.
    osVersion80Plus = true;
    m_Notifications.clear();
    // Puts the application back at 1, as the controller is below, so that a will-rotate call still
    // acted on would show as 4.
    app.updateAppOrientation(1);
    KavelDefaultViewController current;
    current.SetInterfaceOrientation(1);
    current.WillRotateToInterfaceOrientation(4, 0.3);
    EXPECT_EQ(app.interfaceOrientation(), 1);
    // A quarter turn of +90 degrees leads from 1 to 3.
    sys::TransitionCoordinator coordinator(sys::AffineTransform::Rotation(M_PI / 2.0));
    current.ViewWillTransitionToSize(1334, 750, &coordinator);
    EXPECT_EQ(app.interfaceOrientation(), 3);
    EXPECT_FALSE(sys::ViewAnimationsEnabled()); // the setting leaves the system's rotation off
    coordinator.Complete();
    EXPECT_TRUE(sys::ViewAnimationsEnabled());
    EXPECT_FALSE(Posted("kKavelInterfaceWillChangeOrientation"));
    EXPECT_FALSE(Posted("kKavelInterfaceDidChangeOrientation"));

    // A transition to an orientation the controller does not support is left to the system.
    Fake().enabledOrientations = 1;
    // The controller itself still stands at 1, so -90 degrees leads to 4. Its mask is now 2,
    // portrait only, and the application stays at 3.
    sys::TransitionCoordinator refused(sys::AffineTransform::Rotation(-M_PI / 2.0));
    current.ViewWillTransitionToSize(1334, 750, &refused);
    EXPECT_EQ(app.interfaceOrientation(), 3);
    EXPECT_TRUE(sys::ViewAnimationsEnabled());
}

TEST_F(ViewControllerTest, ADriverRotationReorientsTheInterfaceAndResizesTheView)
{
    // Set before launching, so that the autorotating controller becomes the root; a fixed one
    // would refuse the turn to 3.
    Fake().requestedOrientation = 5;
    Fake().enabledOrientations = 0xF;
    osVersion80Plus = true;
    KavelAppController& app = Launch();
    KavelView* view = static_cast<KavelView*>(app.kavelView());
    app.window()->SetRootViewController(app.rootViewController()); // as the game UI shows it
    const sys::Screen before = sys::MainScreen();
    // Shorter side first, whichever way the screen stands now, and in pixels: 375 x 667 points at
    // scale 2, for example, give "750x1334".
    const std::string portraitSize = std::to_string(static_cast<int>(std::min(before.width, before.height) * before.scale)) +
                                     "x" + std::to_string(static_cast<int>(std::max(before.width, before.height) * before.scale));

    ASSERT_TRUE(sys::RotateInterface(3, true));
    EXPECT_EQ(app.interfaceOrientation(), 3);
    EXPECT_EQ(view->ContentOrientation(), 3);
    // Drops the calls made by the turn to 3, so the size found below belongs to the turn back.
    Fake().calls.clear();
    ASSERT_TRUE(sys::RotateInterface(1, true));
    EXPECT_EQ(app.interfaceOrientation(), 1);
    // The view takes the turned bounds, and the screen manager hears the new pixel size.
    EXPECT_LE(view->Frame().width, view->Frame().height);
    EXPECT_TRUE(Fake().Called("orientationChanged " + portraitSize + " 1")) << testing::PrintToString(Fake().calls);
    EXPECT_FALSE(view->RecreatePending()); // consumed by the rotation's rebuild
    EXPECT_FALSE(sys::RotateInterface(1, true)); // already there

    // A fixed controller refuses other orientations.
    Fake().requestedOrientation = 1;
    app.checkOrientationRequest();
    EXPECT_FALSE(sys::RotateInterface(3, true));
    EXPECT_EQ(app.interfaceOrientation(), 1);
    // MainScreen gives access to shared state, so the copy saved before the rotations is put back
    // for later tests.
    sys::MainScreen() = before;
}

// The picture shown while the application is inactive has the root view's
// size from system 8.0; before that, or without a root view, there is none.
TEST(SnapshotView, TakesTheRootViewsSizeFromSystem80)
{
    const bool saved = osVersion80Plus;
    KavelAppController controller;
    // With an origin of 5, 7 the checks below can tell that only the size is taken over and the
    // picture starts at 0, 0.
    sys::View root(sys::Rect{5.0, 7.0, 320.0, 480.0});
    osVersion80Plus = true;
    EXPECT_EQ(CreateSnapshotView(controller), nullptr) << "no root view";
    controller.setRootView(&root);
    const std::unique_ptr<sys::View> snapshot = CreateSnapshotView(controller);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->Frame().x, 0.0);
    EXPECT_EQ(snapshot->Frame().y, 0.0);
    EXPECT_EQ(snapshot->Frame().width, 320.0);
    EXPECT_EQ(snapshot->Frame().height, 480.0);
    osVersion80Plus = false;
    EXPECT_EQ(CreateSnapshotView(controller), nullptr) << "before system 8.0";
    osVersion80Plus = saved;
}
