#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

// The records that cross to the engine by address are registered with their
// fields.
TEST(MathLayoutTest, RecordsRegisterWithTheirFields)
{
    ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
    const srt::Image* image = srt::ImageOpen("KavelEngine.dll");
    ASSERT_NE(image, nullptr);
    struct Row
    {
        const char* type;
        const char* fields[4];
    };
    for (const Row& row : {Row{"Vector3", {"x", "y", "z", nullptr}}, Row{"Quaternion", {"x", "y", "z", "w"}}})
    {
        const srt::Class* klass = srt::ClassFromName(image, "KavelEngine", row.type);
        ASSERT_NE(klass, nullptr) << row.type;
        for (int i = 0; i < 4 && row.fields[i] != nullptr; ++i)
            EXPECT_NE(srt::ClassGetFieldByName(klass, row.fields[i]), nullptr) << row.type << "." << row.fields[i];
    }
}
