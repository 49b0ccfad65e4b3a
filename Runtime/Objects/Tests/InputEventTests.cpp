/*
 * Checks that an event record starts from fixed defaults, that copy and assignment carry over the
 * fields set on the source, and that two records never share the storage of a command name.
 */
#include "Runtime/Objects/InputEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(InputEventRecord, ANewRecordHasTheDefaults)
{
    const InputEvent event(3);
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.mousePosition[0], 0.0f);
    EXPECT_EQ(event.mousePosition[1], 0.0f);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.displayIndex, 3);
    EXPECT_EQ(event.GetCommandName(), nullptr);
}

TEST(InputEventRecord, ACopyOwnsItsNameAndOutlivesItsSource)
{
    // Held on the heap so that reset() can end its life before the copies are read; a copy that
    // borrowed the name would then point at freed memory.
    auto source = std::make_unique<InputEvent>(1);
    source->type = 4;
    source->mousePosition[0] = 10.5f;
    source->keyCode = 32;
    source->data1[11] = 0xAB;
    source->SetCommandName("Copy");

    const InputEvent copy(*source);
    InputEvent assigned;
    assigned = *source;
    source.reset();

    for (const InputEvent* event : {&copy, static_cast<const InputEvent*>(&assigned)})
    {
        ASSERT_NE(event->GetCommandName(), nullptr);
        EXPECT_STREQ(event->GetCommandName(), "Copy");
        EXPECT_EQ(event->type, 4);
        EXPECT_EQ(event->mousePosition[0], 10.5f);
        EXPECT_EQ(event->keyCode, 32);
        EXPECT_EQ(event->data1[11], 0xAB);
        EXPECT_EQ(event->displayIndex, 1);
    }
    // Equal text would also hold for one shared buffer; different addresses rule that out.
    EXPECT_NE(copy.GetCommandName(), assigned.GetCommandName());
}

TEST(InputEventRecord, AssignmentReplacesOrDropsTheName)
{
    InputEvent named;
    named.SetCommandName("Paste");
    const InputEvent nameless(2);

    named = nameless;
    EXPECT_EQ(named.GetCommandName(), nullptr);
    EXPECT_EQ(named.displayIndex, 2);

    InputEvent self;
    self.SetCommandName("SelectAll");
    InputEvent& alias = self;
    // Freeing the old name before reading the source would lose the text here, because both sides
    // are one record.
    self = alias;
    ASSERT_NE(self.GetCommandName(), nullptr);
    EXPECT_STREQ(self.GetCommandName(), "SelectAll");
}
