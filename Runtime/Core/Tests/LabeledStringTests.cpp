/*
 * Checks how a labeled string stores its text: inside the object, in a heap block, or borrowed
 * from an outside owner, and when it moves between these. The cases compare text and capacity and,
 * where reuse matters, the address of the characters. Some of them hand a string a pointer into
 * its own characters, so the source lies in storage that the call may change. Each test builds its
 * own strings and depends on no other test.
 */
#include "Runtime/Core/Strings/LabeledString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(LabeledStringStorage, InlineUpToSevenThenExactHeapBlocks)
{
    struct Case
    {
        const char* text;
        bool isInline;
        size_t capacity;
    };
    const Case cases[] = {{"", true, 7}, {"1234567", true, 7}, {"12345678", false, 8}, {"123456789abc", false, 12}};
    for (const Case& c : cases)
    {
        LabeledString s(kMemShader);
        s.Assign(c.text, std::strlen(c.text));
        EXPECT_EQ(s.view(), c.text);
        EXPECT_EQ(s.IsInline(), c.isInline) << c.text;
        EXPECT_EQ(s.capacity(), c.capacity) << c.text;
        // The view carries its own length and would not show a missing terminator, so the
        // terminator is checked apart.
        EXPECT_EQ(s.c_str()[s.size()], '\0');
        EXPECT_EQ(s.label(), kMemShader);
    }
    // A shorter text reuses the block it has.
    LabeledString s("a text of twenty chars", kMemShader);
    // The text has 22 characters, hence a block of capacity 22. "short" would fit inline, yet the
    // string keeps its block. Comparing two const char pointers here compares addresses, not
    // characters.
    const char* block = s.c_str();
    s.Assign("short", 5);
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.capacity(), 22u);
    EXPECT_EQ(s.view(), "short");
}

TEST(LabeledStringStorage, AssigningOwnCharacters)
{
    struct Case
    {
        const char* text;
        size_t offset;
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {"0123456789abcdef", 10, 6, "abcdef"},  // a suffix of a heap text
        {"0123456789abcdef", 10, 100, "abcdef"}, // too long a length stops at the end
        {"0123456", 3, 4, "3456"},              // inline
        {"0123456789", 0, 4, "0123"},            // a prefix stays in place
    };
    for (const Case& c : cases)
    {
        LabeledString s(c.text, kMemShader);
        // The source points into s itself, so its characters must be read before the storage is
        // overwritten or released. With offset 10 and length 100 only 6 of the 16 characters
        // remain, which gives "abcdef".
        s.Assign(s.c_str() + c.offset, c.length);
        EXPECT_EQ(s.view(), c.expected) << c.text << " " << c.offset;
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
}

TEST(LabeledStringStorage, ResizeAndReallocate)
{
    LabeledString s("1234567", kMemShader);
    // Nine characters do not fit the inline 7. With true the room doubles to 2 * 7 = 14, while the
    // same request with false below gets exactly 9.
    s.Resize(9, true);
    EXPECT_EQ(s.capacity(), 14u);
    EXPECT_EQ(s.size(), 9u);
    EXPECT_EQ(s.view().substr(0, 7), "1234567");
    EXPECT_EQ(s.c_str()[9], '\0');

    LabeledString exact("1234567", kMemShader);
    exact.Resize(9, false);
    EXPECT_EQ(exact.capacity(), 9u);
    exact.Resize(30, true); // beyond twice the room: exactly what is asked
    EXPECT_EQ(exact.capacity(), 30u);
    // A smaller size cuts the text but keeps the room of 30. Giving room back takes Reallocate.
    exact.Resize(3);
    EXPECT_EQ(exact.view(), "123");
    EXPECT_EQ(exact.capacity(), 30u);

    // Back into the object, and a room too small for the text cuts it.
    LabeledString heap("0123456789", kMemShader);
    heap.Reallocate(20);
    EXPECT_EQ(heap.capacity(), 20u);
    EXPECT_EQ(heap.view(), "0123456789");
    heap.Reallocate(8);
    EXPECT_EQ(heap.view(), "01234567");
    heap.Reallocate(4);
    EXPECT_TRUE(heap.IsInline());
    EXPECT_EQ(heap.view(), "0123");
    heap.Reallocate(3); // inline with a small room: nothing changes
    EXPECT_EQ(heap.view(), "0123");
    heap.Reallocate(12);
    EXPECT_FALSE(heap.IsInline());
    EXPECT_EQ(heap.capacity(), 12u);
    EXPECT_EQ(heap.view(), "0123");
}

TEST(LabeledStringStorage, BorrowedTextIsCopiedBeforeAnyChange)
{
    const std::string owner = "borrowed characters";
    // Compared with owner at the end, so that a write through a borrowed pointer would show.
    const std::string before = owner;
    LabeledString s(kMemShader);
    s.Borrow(owner.c_str(), owner.size());
    EXPECT_TRUE(s.IsBorrowed());
    EXPECT_EQ(s.c_str(), owner.c_str());
    // The 19 characters belong to owner, so the string has no room of its own to report.
    EXPECT_EQ(s.capacity(), 0u);

    LabeledString replaced = s;
    // Borrowing again makes Replace start from borrowed text, whether or not the copy kept the
    // borrow.
    replaced.Borrow(owner.c_str(), owner.size());
    replaced.Replace(0, 8, "lent", 4);
    EXPECT_EQ(replaced.view(), "lent characters");
    EXPECT_FALSE(replaced.IsBorrowed());

    LabeledString resized(kMemShader);
    resized.Borrow(owner.c_str(), owner.size());
    resized.Resize(8);
    EXPECT_EQ(resized.view(), "borrowed");

    LabeledString suffix(kMemShader);
    suffix.Borrow(owner.c_str(), owner.size());
    suffix.Assign(suffix.c_str() + 9, 100);
    EXPECT_EQ(suffix.view(), "characters");

    LabeledString small(kMemShader);
    // The character after the third is another 'r', not a terminator, so only the given length can
    // end the text at "bor".
    small.Borrow(owner.c_str(), 3);
    small.Reallocate(3);
    EXPECT_TRUE(small.IsInline());
    EXPECT_EQ(small.view(), "bor");

    EXPECT_EQ(owner, before);
}

TEST(LabeledStringStorage, Replace)
{
    struct Case
    {
        const char* text;
        size_t position;
        size_t count;
        const char* with;
        const char* expected;
    };
    const Case cases[] = {
        {"hello world", 6, 5, "there", "hello there"},       // same length
        {"hello world", 6, 5, "you", "hello you"},           // shorter
        {"hello world", 0, 5, "goodbye", "goodbye world"},   // longer, grows the block
        {"abc", 3, 0, "defghijk", "abcdefghijk"},            // append at the end, inline to heap
        {"abc", 1, 100, "X", "aX"},                          // count cut to the end
        {"abc", 4, 0, "X", "abc"},                           // past the end: nothing
        {"abcdef", 2, 2, "", "abef"},                        // erase
    };
    for (const Case& c : cases)
    {
        LabeledString s(c.text, kMemShader);
        s.Replace(c.position, c.count, c.with, std::strlen(c.with));
        EXPECT_EQ(s.view(), c.expected) << c.text << " " << c.position;
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
    // Text taken from the string itself.
    LabeledString self("0123456789", kMemShader);
    // The source "56789" lies in the string being changed, and the result of 10 - 2 + 5 = 13
    // characters outgrows its room of 10. The source must therefore survive both the shift of the
    // tail "23456789" and the change of block.
    self.Replace(0, 2, self.c_str() + 5, 5);
    EXPECT_EQ(self.view(), "5678923456789");
}

TEST(LabeledStringStorage, FormatTempUsesTheTemporaryLabelAndCutsLongOutput)
{
    const LabeledString s = LabeledString::FormatTemp("%d-%s", 7, "text");
    EXPECT_EQ(s.view(), "7-text");
    EXPECT_EQ(s.label(), kMemTempAlloc);
    const std::string longText(20000, 'x');
    EXPECT_EQ(LabeledString::FormatTemp("%s", longText.c_str()).size(), 10239u);
}
