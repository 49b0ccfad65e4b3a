/*
 * Exercises the event queue through its public calls: events go in, are searched by display,
 * removed by index, popped or cleared, and what comes out is compared with what went in. The first
 * test reaches the global queue, which lives only as long as the runtime statics; the others use
 * local objects, so no event passes between tests. The button number often serves as a tag that
 * tells queued events apart.
 */
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/Input/GUIEventManager.h"

#include <gtest/gtest.h>

namespace
{
InputEvent MakeEvent(int32_t type, int32_t display = 0, int32_t button = 0)
{
    InputEvent event(display);
    event.type = type;
    event.SetButton(button);
    return event;
}
} // namespace

TEST(GUIEventManager, ExistsBetweenRuntimeInitializationAndCleanup)
{
    {
        // The inner block ends this scope, so the null check after it runs once cleanup is done.
        RuntimeStaticsScope statics;
        ASSERT_NE(GetGUIEventManagerPtr(), nullptr);
        GetGUIEventManager().QueueEvent(MakeEvent(0));
    }
    EXPECT_EQ(GetGUIEventManagerPtr(), nullptr);
}

TEST(GUIEventManager, RefusesKindsNoneAnd16)
{
    GUIEventManager queue;
    // With only its display given, an event keeps its initial type, which the queue refuses just
    // as it refuses 16.
    queue.QueueEvent(InputEvent(0));
    queue.QueueEvent(MakeEvent(16));
    EXPECT_EQ(queue.GetEventCount(), 0);
    for (int32_t type : {0, 1, 2, 3, 12, 15, 17})
        queue.QueueEvent(MakeEvent(type));
    EXPECT_EQ(queue.GetEventCount(), 7);
}

TEST(GUIEventManager, PoppedCommandNameIsAnIndependentCopy)
{
    GUIEventManager queue;
    InputEvent event = MakeEvent(0);
    event.SetCommandName("Copy");
    queue.QueueEvent(event);
    event.SetCommandName("Changed");

    // Starts on display 3, so reading 0 after the pop proves the index was overwritten.
    InputEvent out(3);
    ASSERT_TRUE(queue.PopEvent(out));
    ASSERT_NE(out.GetCommandName(), nullptr);
    EXPECT_STREQ(out.GetCommandName(), "Copy");
    EXPECT_NE(out.GetCommandName(), event.GetCommandName());
    EXPECT_EQ(out.displayIndex, 0);
    EXPECT_EQ(queue.GetEventCount(), 0);
}

TEST(GUIEventManager, FindLastEventPerDisplay)
{
    GUIEventManager queue;
    queue.QueueEvent(MakeEvent(0, 1, 10));
    queue.QueueEvent(MakeEvent(1, 0, 11));
    queue.QueueEvent(MakeEvent(2, 1, 12));
    ASSERT_NE(queue.FindLastEvent(1), nullptr);
    EXPECT_EQ(queue.FindLastEvent(1)->GetButton(), 12);
    // Event 12 is newer, but it belongs to display 1.
    EXPECT_EQ(queue.FindLastEvent(0)->GetButton(), 11);
    EXPECT_EQ(queue.FindLastEvent(2), nullptr);
}

TEST(GUIEventManager, RemoveKeepsTheOrderOfTheOthers)
{
    GUIEventManager queue;
    for (int32_t i = 0; i < 5; ++i)
        queue.QueueEvent(MakeEvent(0, 0, i));
    // Taking index 3 first leaves index 1 unshifted: 0 1 2 3 4 becomes 0 1 2 4, then 0 2 4.
    queue.RemoveEvent(3);
    queue.RemoveEvent(1);
    queue.RemoveEvent(7);
    queue.RemoveEvent(-1);
    ASSERT_EQ(queue.GetEventCount(), 3);
    EXPECT_EQ(queue.GetEvent(0).GetButton(), 0);
    EXPECT_EQ(queue.GetEvent(1).GetButton(), 2);
    EXPECT_EQ(queue.GetEvent(2).GetButton(), 4);
}

TEST(GUIEventManager, PopAfterClearLeavesTheOutputUnchanged)
{
    GUIEventManager queue;
    queue.QueueEvent(MakeEvent(0));
    queue.QueueEvent(MakeEvent(1));
    queue.Clear();
    InputEvent out = MakeEvent(3, 5, 9);
    out.SetCommandName("kept");
    EXPECT_FALSE(queue.PopEvent(out));
    EXPECT_EQ(out.type, 3);
    EXPECT_EQ(out.displayIndex, 5);
    EXPECT_EQ(out.GetButton(), 9);
    EXPECT_STREQ(out.GetCommandName(), "kept");
}

TEST(GUIEventManager, NamedFieldsKeepTheirBytes)
{
    InputEvent event(0);
    event.SetDelta(1.5f, -2.0f);
    event.SetButton(7);
    event.SetPressure(0.25f);
    event.SetClickCount(3);
    const InputEvent copy(event);
    EXPECT_EQ(copy.GetDeltaX(), 1.5f);
    EXPECT_EQ(copy.GetDeltaY(), -2.0f);
    EXPECT_EQ(copy.GetButton(), 7);
    EXPECT_EQ(copy.GetPressure(), 0.25f);
    EXPECT_EQ(copy.GetClickCount(), 3);
}
