/*
 * Checks the lock's single word through explicit and scoped locking: it counts the readers, reads
 * -15 while a writer holds it, and is back at 0 after release.
 */
#include "Runtime/Shaders/ReadWriteSpinLock.h"

#include <gtest/gtest.h>

TEST(ReadWriteSpinLock, WordCountsReadersAndMarksTheWriter)
{
    ReadWriteSpinLock lock;
    EXPECT_EQ(lock.GetWord(), 0);
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetWord(), 2);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetWord(), 0);
    {
        ReadWriteSpinLock::AutoWrite write(lock);
        EXPECT_EQ(lock.GetWord(), -15);
    }
    EXPECT_EQ(lock.GetWord(), 0);
    {
        ReadWriteSpinLock::AutoRead read(lock);
        EXPECT_EQ(lock.GetWord(), 1);
    }
    EXPECT_EQ(lock.GetWord(), 0);
}
