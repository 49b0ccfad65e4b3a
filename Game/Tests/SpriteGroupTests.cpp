/*
 * Checks a group that treats several sprite renderers as one, passing colour, alpha, sorting
 * order, material and layer on to its parts. GroupOver makes the fake renderers the engine's
 * children and has the group collect them; what the group then writes shows up in m_Parts, where
 * the tests read it. Colour and order changes are relative to the group's present values and keep
 * the differences between parts, whereas SetAlpha sets one value for all. A short last test checks
 * the default values of a marker.
 */
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Views/PropertyChanged.h"
#include "Game/Views/SpriteGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using game_test::FakeSpritePart;
using game_test::g_Engine;
using KavelEngine::Color;
using kvgame::SpriteGroup;

namespace
{
class SpriteGroupTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(game_test::StartFeedbackTestEngine()); }

    // A group over the first `count` parts, as collected.
    SpriteGroup* GroupOver(int count)
    {
        // The children must be in place before the group collects them. Collecting also renumbers
        // the parts, so a test that needs its own orders sets them after this call. The count may
        // not exceed the four entries of m_Parts.
        auto* renderers = SpriteGroup::RendererArray::New(count);
        for (int i = 0; i < count; ++i)
            renderers->data()[i] = game_test::NewSpriteRenderer(m_Parts[i]);
        g_Engine.children = renderers;
        auto* group = game_test::NewGameObject<SpriteGroup>();
        group->CollectRenderers();
        return group;
    }

    std::array<FakeSpritePart, 4> m_Parts{};
};

TEST_F(SpriteGroupTest, CollectingTakesInactivePartsAndNumbersThemFromTheBaseOrder)
{
    // The group is made while there are no children, so the numbers checked below can only come
    // from the explicit collection, after the base order was set to 100.
    g_Engine.children = SpriteGroup::RendererArray::New(0);
    auto* group = game_test::NewGameObject<SpriteGroup>();
    group->sortingOrder = 100;
    auto* renderers = SpriteGroup::RendererArray::New(3);
    for (int i = 0; i < 3; ++i)
        renderers->data()[i] = game_test::NewSpriteRenderer(m_Parts[i]);
    g_Engine.children = renderers;
    group->CollectRenderers();
    EXPECT_TRUE(g_Engine.childrenIncludedInactive);
    EXPECT_EQ(m_Parts[0].sortingOrder, 100);
    EXPECT_EQ(m_Parts[1].sortingOrder, 101);
    EXPECT_EQ(m_Parts[2].sortingOrder, 102);
    EXPECT_EQ(group->GetFirstRenderer().object(), renderers->data()[0].object());
}

TEST_F(SpriteGroupTest, ColourChangesKeepEveryPartsOwnTint)
{
    SpriteGroup* group = GroupOver(2);
    m_Parts[0].color = Color{1.0f, 0.8f, 0.6f, 1.0f};
    m_Parts[1].color = Color{0.25f, 0.5f, 1.0f, 0.5f};
    // The group starts at white, so a green of 0.8 becomes 0.4 at 0.5 and returns to 0.8 at 1.
    // Halving and doubling lose nothing in a float, which allows the exact comparisons below.
    group->SetColor(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(m_Parts[0].color.g, 0.4f);
    group->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(m_Parts[0].color.r, 1.0f);
    EXPECT_EQ(m_Parts[0].color.g, 0.8f);
    EXPECT_EQ(m_Parts[0].color.b, 0.6f);
    EXPECT_EQ(m_Parts[1].color.r, 0.25f);
    // SetColor treats alpha as relative too: at a group alpha of 1 this part keeps its own 0.5.
    EXPECT_EQ(m_Parts[1].color.a, 0.5f);
}

TEST_F(SpriteGroupTest, AlphaIsAbsoluteAndKeepsTheTint)
{
    SpriteGroup* group = GroupOver(2);
    m_Parts[0].color = Color{1.0f, 0.8f, 0.6f, 0.5f};
    m_Parts[1].color = Color{0.2f, 0.3f, 0.4f, 1.0f};
    // Parts with alpha 0.5 and 1 both end at 0.3; scaling would have given the first 0.15. The
    // repeated call shows that nothing builds up.
    group->SetAlpha(0.3f);
    group->SetAlpha(0.3f);
    for (const FakeSpritePart& part : {m_Parts[0], m_Parts[1]})
        EXPECT_EQ(part.color.a, 0.3f);
    EXPECT_EQ(m_Parts[0].color.g, 0.8f);
    EXPECT_EQ(m_Parts[1].color.b, 0.4f);
    EXPECT_EQ(group->GetAlpha(), 0.3f);
}

// A group faded to alpha 0 (the wedding does) and faded back: the parts take
// the new alpha rather than 0 / 0, and the other components stay relative.
TEST_F(SpriteGroupTest, AColourAfterAZeroGroupComponentTakesTheNewValue)
{
    SpriteGroup* group = GroupOver(2);
    m_Parts[0].color = Color{1.0f, 0.8f, 0.6f, 1.0f};
    // At group alpha 0 the parts hold 0 as well, and no ratio can bring their old alpha back. The
    // next colour's 0.7 is therefore taken as it is, while red still scales from 1 to 0.5 and
    // green stays at 0.8.
    group->SetAlpha(0.0f);
    group->SetColor(0.5f, 1.0f, 1.0f, 0.7f);
    EXPECT_FALSE(std::isnan(m_Parts[0].color.a));
    EXPECT_FLOAT_EQ(m_Parts[0].color.a, 0.7f);
    EXPECT_FLOAT_EQ(m_Parts[0].color.r, 0.5f);
    EXPECT_FLOAT_EQ(m_Parts[0].color.g, 0.8f);
    // The same rule for red: passing through 0 wipes the part's own red, and it then takes the
    // group's 0.4 directly.
    group->SetColor(0.0f, 1.0f, 1.0f, 1.0f);
    group->SetColor(0.4f, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(m_Parts[1].color.r, 0.4f);
}

TEST_F(SpriteGroupTest, TheSortingOrderShiftsKeepingTheDifferences)
{
    SpriteGroup* group = GroupOver(3);
    // Set on the field and not through the setter, so the parts stay as they are until the call
    // under test.
    group->sortingOrder = 100;
    m_Parts[0].sortingOrder = 100;
    m_Parts[1].sortingOrder = 101;
    m_Parts[2].sortingOrder = 105;
    // The shift is 40 - 100 = -60, which takes 105 to 45. Numbering the parts anew would give 42
    // and lose the gap.
    group->SetSortingOrder(40);
    EXPECT_EQ(m_Parts[0].sortingOrder, 40);
    EXPECT_EQ(m_Parts[1].sortingOrder, 41);
    EXPECT_EQ(m_Parts[2].sortingOrder, 45);
    EXPECT_EQ(group->GetSortingOrder(), 40);
}

TEST_F(SpriteGroupTest, MaterialAndLayerGoToEveryPartAndReadFromTheFirst)
{
    SpriteGroup* group = GroupOver(3);
    auto* material = game_test::NewAlive<KavelEngine::Material>();
    srt::String* layer = srt::StringNew("Characters");
    group->SetSharedMaterial(material);
    group->SetSortingLayerID(9);
    group->SetSortingLayerName(layer);
    for (const FakeSpritePart& part : {m_Parts[0], m_Parts[1], m_Parts[2]})
    {
        EXPECT_EQ(part.sharedMaterial, material);
        EXPECT_EQ(part.sortingLayerID, 9);
        EXPECT_EQ(part.sortingLayerName, layer);
    }
    // Only the first part changes, so reading 4 shows that the group asks its first renderer and
    // keeps no copy of the 9 it was given.
    m_Parts[0].sortingLayerID = 4;
    EXPECT_EQ(group->GetSortingLayerID(), 4);
    EXPECT_EQ(group->GetSharedMaterial().object(), material);
    EXPECT_EQ(group->GetSortingLayerName(), layer);
}

TEST_F(SpriteGroupTest, AnEmptyGroupReadsNullZeroAndNull)
{
    SpriteGroup* group = GroupOver(0);
    EXPECT_EQ(group->GetFirstRenderer(), nullptr);
    EXPECT_EQ(group->GetSharedMaterial(), nullptr);
    EXPECT_EQ(group->GetSortingLayerID(), 0);
    EXPECT_EQ(group->GetSortingLayerName(), nullptr);
    // With no parts the setters must still work, and the group remembers its alpha itself: 0.2 can
    // be read back although no renderer holds it.
    group->SetColor(0.5f, 0.5f, 0.5f, 0.5f);
    group->SetAlpha(0.2f);
    EXPECT_EQ(group->GetAlpha(), 0.2f);
}

TEST(GizmoMarkerTest, KeepsItsRadiusAndColour)
{
    // A plain test has no fixture to start the engine, so it does so itself.
    ASSERT_TRUE(game_test::StartFeedbackTestEngine());
    auto* marker = game_test::NewGameObject<kvgame::GizmoMarker>();
    EXPECT_EQ(marker->radius, 5.0f);
    EXPECT_EQ(marker->color.r, 1.0f);
    EXPECT_EQ(marker->color.g, 0.0f);
    EXPECT_EQ(marker->color.b, 0.0f);
    EXPECT_EQ(marker->color.a, 0.1f);
    EXPECT_EQ(kvgame::GizmoMarker::s_Marked.r, 116.0f);
}
} // namespace
