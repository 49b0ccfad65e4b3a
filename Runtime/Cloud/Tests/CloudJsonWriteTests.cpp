#include "Runtime/Cloud/CrashReportRecord.h"
#include "Runtime/Cloud/JSONWrite.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

using namespace KavelEngine::CloudWebService;

namespace
{
std::string WriteRecord(CrashReportRecord& record, bool pretty = false)
{
    JSONWrite writer(0, nullptr);
    record.Transfer(writer);
    std::string text = "stale";
    writer.OutputToString(text, pretty);
    return text;
}

struct RecordWithHiddenField
{
    std::string shown = "a";
    std::string hidden = "b";
    uint32_t number = 4294967295u;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(shown, "shown");
        transfer.Transfer(hidden, "hidden", kJsonWriteSkipMetaFlag | 1);
        transfer.Transfer(number, "number");
    }
};

class ScalarNodeWriter : public JSONWrite
{
public:
    using JSONWrite::EnterScalarNode;
};
} // namespace

TEST(JsonWriteTest, TheCrashRecordIsWrittenCompactInFieldOrder)
{
    CrashReportRecord record;
    record.project_id = "p";
    record.message = "m\x01\x1f\"\\";
    record.stack_trace = "at A\nat B";
    record.version = "1.0";
    record.os = "iOS 9.3";
    record.cpu = "arm64";
    record.gfx = "GPU";
    record.counter = 3;
    EXPECT_EQ(WriteRecord(record), "{\"project_id\":\"p\",\"message\":\"m\\u0001\\u001F\\\"\\\\\",\"stack_trace\":"
                                   "\"at A\\nat B\",\"version\":\"1.0\",\"os\":\"iOS 9.3\",\"cpu\":\"arm64\","
                                   "\"gfx\":\"GPU\",\"counter\":3}");
}

TEST(JsonWriteTest, SkippedFieldsEmptyRecordsAndPrettyText)
{
    JSONWrite empty;
    std::string text;
    empty.OutputToString(text, false);
    EXPECT_EQ(text, "{}");

    RecordWithHiddenField record;
    JSONWrite writer;
    record.Transfer(writer);
    writer.OutputToString(text, false);
    EXPECT_EQ(text, "{\"shown\":\"a\",\"number\":4294967295}");
    writer.OutputToString(text, true);
    EXPECT_EQ(text, "{\n    \"shown\": \"a\",\n    \"number\": 4294967295\n}");

    // A name given twice is written twice.
    JSONWrite twice;
    twice.TransferUInt32(1, "n");
    twice.TransferUInt32(2, "n");
    twice.OutputToString(text);
    EXPECT_EQ(text, "{\"n\":1,\"n\":2}");
}

TEST(JsonWriteTest, AFieldForANodeThatHoldsNoMembersIsDroppedWithAnError)
{
    LogCapture log;
    ScalarNodeWriter writer;
    writer.TransferString("x", "lost");
    writer.EnterScalarNode();
    writer.TransferString("y", "dropped");
    EXPECT_TRUE(log.Contains("Unexpected node type.", kConsoleError));
    std::string text;
    writer.OutputToString(text);
    EXPECT_EQ(text, "{\"lost\":\"x\"}");
}
