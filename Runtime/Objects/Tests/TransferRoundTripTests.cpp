/*
 * Writes an object that was filled with test values to bytes, reads them into a second new object
 * and compares the two field by field.
 */
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

namespace
{
using TransferRoundTrip = SerializationTest;

TEST_F(TransferRoundTrip, EveryFieldKindSurvivesWriteAndRead)
{
    TestSerialized* source = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    ASSERT_NE(source, nullptr);
    source->Fill(42, 44);
    const Bytes bytes = WriteObject(*source);

    TestSerialized* copy = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    // The reader must consume exactly the bytes written: a field skipped or read twice would
    // change the count even if the compared values matched.
    EXPECT_EQ(ReadObject(*copy, bytes), bytes.size());
    EXPECT_EQ(copy->m_Int, source->m_Int);
    EXPECT_EQ(copy->m_Name, "abcde");
    EXPECT_EQ(copy->m_Nested, source->m_Nested);
    EXPECT_EQ(copy->m_Strings, source->m_Strings);
    EXPECT_EQ(copy->m_Points, source->m_Points);
    EXPECT_EQ(copy->m_Quads, source->m_Quads);
    EXPECT_EQ(copy->m_Map, source->m_Map);
    EXPECT_EQ(copy->m_Strong.GetInstanceID(), 42);
    DestroySingleObject(copy);
    DestroySingleObject(source);
}
} // namespace
