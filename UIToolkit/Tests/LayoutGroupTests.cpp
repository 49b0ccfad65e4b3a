// Layout groups placing children from their layout properties, the canvas
// scaler's modes, and the content size and aspect ratio fitters, on laid-out
// rect transforms of the fake engine.
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Layout/Fitters.h"
#include "UIToolkit/Layout/LayoutGroups.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiNode;

namespace
{
// A child's place in its parent: left and top insets from the parent's
// left and top edges, then width and height.
struct Box
{
    float left, top, width, height;
};
// Turns two rects that each use their own origin into insets from the parent's edges. UiRectOf
// fills x, y, width and height in that order, and UiLocalOffset gives the step from the parent's
// origin to the child's. Being relative to node->parent, the result suits children of a laid-out
// panel, not the panel itself.
Box BoxOf(const UiNode* node)
{
    float parent[4];
    uitest::UiRectOf(node->parent, parent);
    float own[4];
    uitest::UiRectOf(node, own);
    float local[3];
    uitest::UiLocalOffset(node, local);
    const float left = local[0] + own[0] - parent[0];
    // Here y grows upwards while the tests count from the top, so the child's upper edge is
    // subtracted from the parent's upper edge. With a parent of y -50 and height 100, and a child
    // at offset 30 with y -10 and height 20, the edges are 50 and 40, and top is 10.
    const float top = (parent[1] + parent[3]) - (local[1] + own[1] + own[3]);
    return Box{left, top, own[2], own[3]};
}

class UILayoutGroupTest : public ::testing::Test
{
protected:
    // A failed ASSERT here stops the test body from running, so a missing image or engine start is
    // reported once instead of as a row of layout failures. The log reset and the queue drain come
    // after the start, because tests later expect an empty log and count queued layouts from zero.
    void SetUp() override
    {
        ASSERT_TRUE(uitest::g_LayoutImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        uitest::DrainLayoutQueue();
    }
    void TearDown() override { uitest::DrainLayoutQueue(); }

    static RectTransform* Rect(UiNode* node) { return static_cast<RectTransform*>(node->transform); }
    // Gives the node its size through sizeDelta. Without a parent it becomes a root, which is how
    // the layout groups under test are built; the fitter tests pass a parent.
    static UiNode* Panel(const char* name, float width, float height, UiNode* parent = nullptr)
    {
        UiNode* node = uitest::UiMakeLayoutNode(name, parent);
        node->sizeDelta[0] = width, node->sizeDelta[1] = height;
        return node;
    }
    // Runs the component's ctor() by hand once it is attached. Tests change fields only after this
    // returns, so anything they leave alone keeps its constructed default, and several expected
    // numbers below rest on those defaults.
    template <class G> static G* Group(UiNode* node)
    {
        auto* group = uitest::UiAddComponent<G>(node, "group");
        group->ctor();
        return group;
    }
    // A child whose layout element states min and preferred width and height and a flexible size.
    static UiNode* Child(UiNode* parent, float min, float preferred, float flexible, bool active = true)
    {
        // The same three numbers go to both axes, so one kind of child serves rows and columns
        // alike. The layout element is the last component added, which lets a test reach it
        // through components.back().
        UiNode* node = uitest::UiMakeLayoutNode("child", parent, active);
        LayoutElement* e = uitest::AddLayoutElement(node, "child");
        e->m_MinWidth = e->m_MinHeight = min;
        e->m_PreferredWidth = e->m_PreferredHeight = preferred;
        e->m_FlexibleWidth = e->m_FlexibleHeight = flexible;
        return node;
    }
    // Rebuilds synchronously, so positions and sizes can be read as soon as it returns, without
    // waiting for the layout queue.
    static void Layout(UiNode* root) { LayoutRebuilder::ForceRebuildLayoutImmediate(Rect(root)); }
};

TEST_F(UILayoutGroupTest, ARowSumsItsChildrenAndSharesTheWidthBetweenMinimumPreferredAndFlexible)
{
    struct Case
    {
        const char* what;
        float width;
        bool forceExpand;
        float childWidth;
        std::vector<float> lefts;
    };
    // Three children of 10 to 20 with two gaps of 5 need 40 at least and prefer 70. At width 55
    // the row is (55 - 40) / (70 - 40) = 0.5 of the way, so each child gets 15. At 100 the surplus
    // of 30 adds 10 to each when expansion is forced, and otherwise stays empty on the right. At
    // 20 the children keep 10 each and run past the row's end at 40.
    const Case cases[] = {
        {"too little room: halfway from minimum to preferred", 55, true, 15, {0, 20, 40}},
        {"more room, force expand: the surplus is shared", 100, true, 30, {0, 35, 70}},
        {"more room, no expansion: preferred sizes", 100, false, 20, {0, 25, 50}},
        {"less than the minimum: minimum sizes", 20, true, 10, {0, 15, 30}},
    };
    for (const Case& c : cases)
    {
        UiNode* row = Panel("row", c.width, 50);
        auto* group = Group<HorizontalLayoutGroup>(row);
        group->m_Spacing = 5;
        group->m_ChildForceExpandWidth = c.forceExpand;
        std::vector<UiNode*> children;
        for (int i = 0; i < 3; ++i)
            children.push_back(Child(row, 10, 20, 0));
        Layout(row);
        // The minimum and preferred widths come from the children and the spacing, not from the
        // row's own width, so they are the same in each case.
        EXPECT_EQ(group->get_minWidth(), 40) << c.what;
        EXPECT_EQ(group->get_preferredWidth(), 70) << c.what;
        for (size_t i = 0; i < children.size(); ++i)
        {
            const Box box = BoxOf(children[i]);
            EXPECT_FLOAT_EQ(box.width, c.childWidth) << c.what;
            EXPECT_FLOAT_EQ(box.left, c.lefts[i]) << c.what << " child " << i;
        }
        // The cross axis: force expanded to the row's height, from the top.
        EXPECT_FLOAT_EQ(BoxOf(children[0]).height, 50) << c.what;
        EXPECT_FLOAT_EQ(BoxOf(children[0]).top, 0) << c.what;
    }
}

TEST_F(UILayoutGroupTest, WithNothingFlexibleTheBlockAlignsByTheChildAlignment)
{
    // The block is 3 * 20 + 2 * 5 = 70 long in a panel of 100, leaving 30 free. Upper left puts
    // none of it before the first child, middle center half, 15, and lower right all 30.
    struct Case
    {
        TextAnchor alignment;
        float firstLeft; // row of width 100 holding 70
        float firstTop;  // column of height 100 holding 70, measured from the top
    };
    for (Case c : {Case{TextAnchor::UpperLeft, 0, 0}, Case{TextAnchor::MiddleCenter, 15, 15},
                   Case{TextAnchor::LowerRight, 30, 30}})
    {
        UiNode* row = Panel("row", 100, 100);
        auto* rowGroup = Group<HorizontalLayoutGroup>(row);
        UiNode* column = Panel("column", 100, 100);
        auto* columnGroup = Group<VerticalLayoutGroup>(column);
        // Both groups are handled through their shared base class, so the row and the column get
        // identical settings and one alignment value is checked on the horizontal and the vertical
        // axis.
        for (auto* group : {static_cast<HorizontalOrVerticalLayoutGroup*>(rowGroup),
                            static_cast<HorizontalOrVerticalLayoutGroup*>(columnGroup)})
        {
            group->m_Spacing = 5;
            // Expansion must be off on both axes. With it on, the children would absorb the free
            // 30 and no space would be left for the alignment to distribute.
            group->m_ChildForceExpandWidth = group->m_ChildForceExpandHeight = false;
            group->m_ChildAlignment = c.alignment;
        }
        UiNode* first = Child(row, 10, 20, 0);
        Child(row, 10, 20, 0), Child(row, 10, 20, 0);
        UiNode* top = Child(column, 10, 20, 0);
        Child(column, 10, 20, 0), Child(column, 10, 20, 0);
        Layout(row);
        Layout(column);
        // Checking the first child is enough to place the block, since the others follow it at
        // fixed steps of 25.
        EXPECT_FLOAT_EQ(BoxOf(first).left, c.firstLeft) << static_cast<int>(c.alignment);
        EXPECT_FLOAT_EQ(BoxOf(top).top, c.firstTop) << static_cast<int>(c.alignment);
    }
}

TEST_F(UILayoutGroupTest, IgnoringAndInactiveChildrenTakeNoPart)
{
    // Two of the four children take part. With padding 3 and 4 they prefer 47 in all, so the
    // surplus is 200 - 47 = 153, or 76.5 each on top of their 20.
    UiNode* row = Panel("row", 200, 50);
    auto* group = Group<HorizontalLayoutGroup>(row);
    group->m_Padding->set_left(3);
    group->m_Padding->set_right(4);
    Child(row, 10, 20, 0);
    UiNode* ignored = Child(row, 10, 20, 0);
    static_cast<LayoutElement*>(ignored->components.back())->m_IgnoreLayout = true;
    UiNode* mixed = Child(row, 10, 20, 0);
    // This child carries two layout elements, one ignoring and one not. It still takes part: a
    // child drops out only when no component on it wants layout, as with the single ignoring
    // element above.
    uitest::AddLayoutElement(mixed, "ignorer")->m_IgnoreLayout = true;
    Child(row, 10, 20, 0, false);
    Layout(row);
    // The plain child and the mixed one remain; the ignoring child and the inactive one are left
    // out of the list.
    EXPECT_EQ(group->get_rectChildren()->get_Count(), 2);
    EXPECT_EQ(group->get_preferredWidth(), 7 + 20 + 20);
    // Each takes its preferred 20 and half of the surplus over 47: 96.5.
    EXPECT_FLOAT_EQ(BoxOf(mixed).left, 3 + 96.5f);
}

TEST_F(UILayoutGroupTest, GridCountsColumnsAndRowsByItsConstraint)
{
    struct Case
    {
        const char* what;
        GridLayoutGroup::Constraint constraint;
        int32_t count;
        int children;
        float minWidth, preferredWidth;
    };
    // The cells keep their default width of 100 and there is no spacing or padding, so each width
    // is a column count times 100. A flexible grid can shrink to one column and prefers 3 for 5
    // cells, the square root of 5 rounded up; its stored count of 2 plays no part. Two fixed rows
    // need 5 / 2 rounded up, again 3 columns.
    const Case cases[] = {
        {"flexible, 5 children", GridLayoutGroup::Constraint::Flexible, 2, 5, 100, 300},
        {"2 rows of 5 give 3 columns", GridLayoutGroup::Constraint::FixedRowCount, 2, 5, 300, 300},
        {"4 fixed columns", GridLayoutGroup::Constraint::FixedColumnCount, 4, 5, 400, 400},
        {"a stored count of 0 counts as 1", GridLayoutGroup::Constraint::FixedColumnCount, 0, 5, 100, 100},
    };
    for (const Case& c : cases)
    {
        UiNode* grid = Panel("grid", 250, 250);
        auto* group = Group<GridLayoutGroup>(grid);
        group->m_Constraint = c.constraint;
        // Writes the field directly and so bypasses the setter's lower limit. That is how a count
        // of 0 can reach the layout code, which has to cope with it by itself.
        group->m_ConstraintCount = c.count;
        for (int i = 0; i < c.children; ++i)
            uitest::UiMakeLayoutNode("cell", grid);
        Layout(grid);
        EXPECT_EQ(group->get_minWidth(), c.minWidth) << c.what;
        EXPECT_EQ(group->get_preferredWidth(), c.preferredWidth) << c.what;
    }
    UiNode* grid = Panel("grid", 100, 100);
    auto* group = Group<GridLayoutGroup>(grid);
    // The setter, unlike the direct field write above, raises 0 and negative counts to 1 before
    // storing them.
    group->set_constraintCount(0);
    EXPECT_EQ(group->get_constraintCount(), 1);
    group->set_constraintCount(-4);
    EXPECT_EQ(group->get_constraintCount(), 1);
}

TEST_F(UILayoutGroupTest, GridFillsFromItsStartCornerAlongItsStartAxis)
{
    struct Case
    {
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        std::vector<std::pair<float, float>> cells; // left, top of children 0..2
    };
    using Corner = GridLayoutGroup::Corner;
    using Axis = GridLayoutGroup::Axis;
    // Four cells of 50 fill the 100 by 100 grid as 2 by 2. The second child shows the direction
    // along the start axis and the third shows where the next line begins. From the lower right
    // going horizontally, child 0 is at (50, 50), child 1 to its left at (0, 50), and child 2
    // above child 0 at (50, 0).
    const Case cases[] = {
        {Corner::UpperLeft, Axis::Horizontal, {{0, 0}, {50, 0}, {0, 50}}},
        {Corner::LowerRight, Axis::Horizontal, {{50, 50}, {0, 50}, {50, 0}}},
        {Corner::UpperRight, Axis::Vertical, {{50, 0}, {50, 50}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        UiNode* grid = Panel("grid", 100, 100);
        auto* group = Group<GridLayoutGroup>(grid);
        group->m_CellSize = Vector2{50, 50};
        group->m_StartCorner = c.corner;
        group->m_StartAxis = c.axis;
        std::vector<UiNode*> cells;
        for (int i = 0; i < 4; ++i)
            cells.push_back(uitest::UiMakeLayoutNode("cell", grid));
        Layout(grid);
        for (size_t i = 0; i < c.cells.size(); ++i)
        {
            const Box box = BoxOf(cells[i]);
            EXPECT_FLOAT_EQ(box.left, c.cells[i].first) << static_cast<int>(c.corner) << " cell " << i;
            EXPECT_FLOAT_EQ(box.top, c.cells[i].second) << static_cast<int>(c.corner) << " cell " << i;
            EXPECT_FLOAT_EQ(box.width, 50);
        }
    }
}

TEST_F(UILayoutGroupTest, BadSizesNeitherCrashNorHang)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Vector2 cellSize, spacing, groupSize;
    };
    // Each case spoils the step or the room from which a column count would be derived: a step of
    // 0, a step of 10 - 20 = -10, a NaN step, no room, or NaN room. Reaching the checks at all
    // shows that the layout ended.
    const Case cases[] = {
        {"cell plus spacing 0", {0, 0}, {0, 0}, {100, 100}},
        {"negative spacing beyond the cell", {10, 10}, {-20, -20}, {100, 100}},
        {"NaN cells", {nan, nan}, {0, 0}, {100, 100}},
        {"a group of size 0", {10, 10}, {0, 0}, {0, 0}},
        {"a NaN group", {10, 10}, {0, 0}, {nan, nan}},
    };
    for (const Case& c : cases)
    {
        UiNode* grid = Panel("grid", c.groupSize.x, c.groupSize.y);
        auto* group = Group<GridLayoutGroup>(grid);
        group->m_CellSize = c.cellSize;
        group->m_Spacing = c.spacing;
        for (int i = 0; i < 5; ++i)
            uitest::UiMakeLayoutNode("cell", grid);
        Layout(grid);
        // All five cells must still be listed as children; where they land is checked only for the
        // case of zero-sized cells.
        EXPECT_EQ(group->get_rectChildren()->get_Count(), 5) << c.what;
        // An unbounded axis puts every cell in one row.
        if (c.cellSize.x == 0)
            EXPECT_FLOAT_EQ(BoxOf(grid->children[4]).top, 0) << c.what;
    }
    // A row with NaN sizes and negative spacing places its children without failing.
    UiNode* row = Panel("row", 100, 50);
    Group<HorizontalLayoutGroup>(row)->m_Spacing = -30;
    // The NaN child comes first and an ordinary one follows, so the row has to place a valid child
    // after an invalid one.
    Child(row, nan, nan, nan);
    Child(row, 10, 20, 0);
    Layout(row);
    // The log was last cleared in SetUp, so this covers the grid cases above as well as the row.
    EXPECT_TRUE(Ui().logged.empty());
}

TEST_F(UILayoutGroupTest, SettersMarkOnChangeAndTheFormerAlignmentNameLoads)
{
    UiNode* row = Panel("row", 100, 50);
    auto* group = Group<HorizontalLayoutGroup>(row);
    // Building the row and its group may already have queued a layout, so the queue is emptied to
    // make the counts below come from the setters alone.
    uitest::DrainLayoutQueue();
    // These three calls pass the values the group already holds, including the very same padding
    // object, and must therefore queue nothing.
    group->set_spacing(0);
    group->set_childAlignment(TextAnchor::UpperLeft);
    group->set_padding(group->get_padding());
    EXPECT_EQ(uitest::QueuedLayoutCount(), 0);
    group->set_spacing(3);
    EXPECT_EQ(uitest::QueuedLayoutCount(), 1);

    // Goes through the scripting metadata, because the older field name exists only as an
    // attribute on the stored field. Data saved under m_Alignment depends on that attribute to
    // find its way into m_ChildAlignment.
    const srt::Field* stored = srt::ClassGetFieldByName(srt::ClassOf<LayoutGroup>(), "m_ChildAlignment");
    ASSERT_NE(stored, nullptr);
    const auto* former = static_cast<Serialization::FormerlySerializedAsAttribute*>(
        srt::FieldGetAttribute(stored, srt::ClassOf<Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(srt::StringToUTF8(former->oldName), "m_Alignment");
    // One scripting class serves the older name.
    EXPECT_EQ(srt::ClassOf<LayoutContainer>(), srt::ClassOf<LayoutGroup>());
    // The second C++ name resolves to the LayoutGroup class, and no separate class is registered
    // under it, so a lookup by that name gives null.
    EXPECT_EQ(srt::ClassFromName(srt::ImageOpen("KavelEngine.UI.dll"), "KavelEngine.UI", "LayoutContainer"), nullptr);
}

// ---- Canvas scaler -----------------------------------------------------------------------------

class UICanvasScalerTest : public UILayoutGroupTest
{
protected:
    Canvas* m_Canvas = nullptr;
    CanvasScaler* m_Scaler = nullptr;

    // The base set-up has to run first, since the nodes are made in the engine it starts. The
    // canvas is attached before the scaler is enabled, and OnEnable is called by hand like ctor().
    void SetUp() override
    {
        UILayoutGroupTest::SetUp();
        UiNode* node = uitest::UiMakeLayoutNode("canvas");
        m_Canvas = uitest::UiAddComponent<Canvas>(node, "canvas");
        m_Scaler = uitest::UiAddComponent<CanvasScaler>(node, "scaler");
        m_Scaler->ctor();
        m_Scaler->OnEnable();
    }
    void TearDown() override
    {
        // Screen size and dpi belong to the shared fake engine rather than to a canvas, so they
        // are put back for the tests that follow.
        Ui().screenWidth = 800, Ui().screenHeight = 600, Ui().screenDpi = 0;
        UILayoutGroupTest::TearDown();
    }
    // Reads what the engine received for the canvas, not the scaler's own fields, so a value that
    // was computed but never passed on would not count.
    float Scale() { return Ui().canvasScaleFactor[m_Canvas]; }
    float PixelsPerUnit() { return Ui().canvasReferencePixelsPerUnit[m_Canvas]; }
};

TEST_F(UICanvasScalerTest, ScreenSizeModesMatchInLogSpaceExpandOrShrink)
{
    struct Case
    {
        CanvasScaler::ScreenMatchMode mode;
        int32_t width, height;
        float expected;
    };
    using M = CanvasScaler::ScreenMatchMode;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Against the default reference of 800 by 600, a 1600 by 600 screen has ratios 2 and 1.
    // Matching halfway averages their base 2 logarithms, 1 and 0, and gives 2 to the power 0.5,
    // about 1.414, where a plain average would give 1.5. Expand takes the smaller ratio and Shrink
    // the larger. On a screen of size 0 Expand gives 0, while matching blends two logarithms of
    // minus infinity and ends in NaN.
    for (Case c : {Case{M::MatchWidthOrHeight, 1600, 600, std::sqrt(2.0f)}, Case{M::Expand, 1600, 600, 1},
                   Case{M::Shrink, 1600, 600, 2}, Case{M::Expand, 0, 0, 0}, Case{M::MatchWidthOrHeight, 0, 0, nan}})
    {
        Ui().screenWidth = c.width, Ui().screenHeight = c.height;
        m_Scaler->m_UiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        m_Scaler->m_ScreenMatchMode = c.mode;
        m_Scaler->m_MatchWidthOrHeight = 0.5f;
        m_Scaler->Update();
        // NaN compares unequal to everything, itself included, so EXPECT_NEAR could never pass for
        // it and it needs a check of its own.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(Scale())) << "a screen of size 0 is the canvas's to clamp";
        else
            EXPECT_NEAR(Scale(), c.expected, 1e-5f) << static_cast<int>(c.mode);
    }
}

TEST_F(UICanvasScalerTest, PhysicalSizeWorldSpaceAndDisablingSetTheCanvas)
{
    m_Scaler->m_UiScaleMode = CanvasScaler::ScaleMode::ConstantPhysicalSize;
    m_Scaler->Update();
    // The fake screen reports a dpi of 0, which stands for unknown, so the fallback of 96 is used.
    // The default unit has 72 to the inch, giving 96 / 72. Pixels per unit becomes 100 * 72 / 96 =
    // 75.
    EXPECT_NEAR(Scale(), 96.0f / 72.0f, 1e-5f);
    EXPECT_FLOAT_EQ(PixelsPerUnit(), 75);
    Ui().screenDpi = 144;
    m_Scaler->m_PhysicalUnit = CanvasScaler::Unit::Inches;
    m_Scaler->Update();
    EXPECT_FLOAT_EQ(Scale(), 144);
    m_Scaler->m_PhysicalUnit = static_cast<CanvasScaler::Unit>(9); // out of range: target dpi 1
    m_Scaler->Update();
    EXPECT_FLOAT_EQ(Scale(), 144);

    // Render mode 2 is world space. It takes precedence over the scale mode, which is still set to
    // physical size: the scale is now the dynamic pixels per unit, and the reference pixels per
    // unit returns to its plain 100.
    Ui().canvases[m_Canvas].renderMode = 2;
    m_Scaler->m_DynamicPixelsPerUnit = 3;
    m_Scaler->Update();
    EXPECT_FLOAT_EQ(Scale(), 3);
    EXPECT_FLOAT_EQ(PixelsPerUnit(), 100);
    Ui().canvases[m_Canvas].renderMode = 0;

    // Unchanged values are not written again.
    const int32_t writes = Ui().canvasWrites[m_Canvas];
    m_Scaler->m_UiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    m_Scaler->m_ScaleFactor = 3;
    m_Scaler->Update();
    m_Scaler->Update();
    EXPECT_EQ(Ui().canvasWrites[m_Canvas], writes);

    // Disabling puts the canvas back to neutral values, so it does not keep the scale of a scaler
    // that no longer runs.
    m_Scaler->OnDisable();
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_FLOAT_EQ(PixelsPerUnit(), 100);

    // A nested canvas is left alone.
    Ui().nestedCanvas[m_Canvas] = true;
    // A factor of 5 would show up at once if the scaler still wrote to a nested canvas; the scale
    // staying at 1 shows that Update left it untouched.
    m_Scaler->m_ScaleFactor = 5;
    m_Scaler->Update();
    EXPECT_FLOAT_EQ(Scale(), 1);
    Ui().nestedCanvas[m_Canvas] = false;
}

TEST_F(UICanvasScalerTest, SettersKeepTheScaleAndResolutionAwayFromZero)
{
    // A factor of 0 is raised to 0.01, which keeps the canvas from collapsing to nothing.
    m_Scaler->set_scaleFactor(0);
    EXPECT_FLOAT_EQ(m_Scaler->get_scaleFactor(), 0.01f);
    // The resolution is later a divisor, so each component is kept at least 0.00001 away from
    // zero. The sign survives: -0.000001 becomes -0.00001, while an exact 0 goes to the positive
    // side.
    m_Scaler->set_referenceResolution(Vector2{0, -0.000001f});
    EXPECT_FLOAT_EQ(m_Scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_FLOAT_EQ(m_Scaler->get_referenceResolution().y, -0.00001f);
    m_Scaler->set_referenceResolution(Vector2{1024, 768});
    EXPECT_EQ(m_Scaler->get_referenceResolution().x, 1024);

    // Reads the tooltip through the field's scripting metadata, so it checks the attribute that is
    // attached to the stored field.
    const srt::Field* mode = srt::ClassGetFieldByName(srt::ClassOf<CanvasScaler>(), "m_UiScaleMode");
    ASSERT_NE(mode, nullptr);
    const auto* tip = static_cast<TooltipAttribute*>(srt::FieldGetAttribute(mode, srt::ClassOf<TooltipAttribute>()));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(srt::StringToUTF8(tip->tooltip), "Determines how UI elements in the Canvas are scaled.");
}

// ---- Fitters -----------------------------------------------------------------------------------

TEST_F(UILayoutGroupTest, AContentSizeFitterTakesItsTextsPreferredHeightAndLeavesTheWidth)
{
    // The text fakes are started before any text or font is made, and the canvas scale is fixed at
    // 1 so that the text's preferred height is not affected by scaling.
    uitest::StartUiTextFakes();
    uitest::UiText().canvasScale = 1.0f;
    UiNode* root = Panel("canvas", 400, 400);
    uitest::UiAddComponent<Canvas>(root, "canvas");
    UiNode* node = Panel("label", 120, 7, root);
    uitest::UiAddComponent<CanvasRenderer>(node, "label");
    auto* text = uitest::UiAddComponent<Text>(node, "label");
    text->ctor();
    text->m_FontData->m_Font = uitest::UiMakeFont("Sans");
    text->m_Text = srt::StringNew("abc");
    auto* fitter = uitest::UiAddComponent<ContentSizeFitter>(node, "fitter");
    fitter->ctor();
    // Only the vertical fit is set. The horizontal one stays at its default, which leaves the
    // width of 120 as the panel was given it.
    fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Layout(node);
    // Rules out a preferred height of 0, with which the next comparison could hold without any
    // text having been measured.
    EXPECT_GT(text->get_preferredHeight(), 0.0f);
    EXPECT_FLOAT_EQ(BoxOf(node).height, text->get_preferredHeight());
    EXPECT_FLOAT_EQ(BoxOf(node).width, 120);
    // The text is taken out of the font tracker by hand, so that no entry for it is carried into
    // later tests.
    FontUpdateTracker::Untrack(text);
}

TEST_F(UILayoutGroupTest, AspectFittersActAtOnce)
{
    struct Case
    {
        AspectRatioFitter::AspectMode mode;
        float width, height;
    };
    using A = AspectRatioFitter::AspectMode;
    // The ratio is width over height, 2, in a parent of 100 by 100. Fitting inside gives 100 by
    // 50, and covering the parent gives 200 by 100. When the width leads, 40 gives a height of 20;
    // when the height leads, 30 gives a width of 60. None leaves 40 by 30 alone.
    for (Case c : {Case{A::FitInParent, 100, 50}, Case{A::EnvelopeParent, 200, 100},
                   Case{A::WidthControlsHeight, 40, 20}, Case{A::HeightControlsWidth, 60, 30}, Case{A::None, 40, 30}})
    {
        UiNode* parent = Panel("parent", 100, 100);
        UiNode* node = Panel("fitted", 40, 30, parent);
        auto* fitter = uitest::UiAddComponent<AspectRatioFitter>(node, "fitter");
        fitter->ctor();
        // The ratio is set before the mode, so it is already 2 when the mode takes effect. No
        // Layout() call follows, because the setters themselves are expected to resize the node.
        fitter->set_aspectRatio(2);
        fitter->set_aspectMode(c.mode);
        uitest::DrainLayoutQueue();
        EXPECT_FLOAT_EQ(BoxOf(node).width, c.width) << static_cast<int>(c.mode);
        EXPECT_FLOAT_EQ(BoxOf(node).height, c.height) << static_cast<int>(c.mode);
    }
}
} // namespace
