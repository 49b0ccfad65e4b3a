/*
 * Checks what the script runtime knows about the math types by name. The first test compares
 * registered sizes, field names and offsets with a table of expected layouts; the second looks up
 * a method and a static field and uses them through the runtime, with the math fakes registered
 * first.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/MathTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// The records that cross to the engine by address are registered with their
// fields, in declared order, packed from the boxed data's start.
TEST(MathLayoutTest, RecordsRegisterWithTheirFields)
{
    ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
    const srt::Image* image = srt::ImageOpen("KavelEngine.dll");
    ASSERT_NE(image, nullptr);
    struct Row
    {
        const char* type;
        uint32_t size;
        std::vector<const char*> fields;
        // Distance in bytes between neighbouring fields; one number is enough because the fields
        // within each record have equal size.
        uint32_t fieldStep;
    };
    // Elements run down the columns: m01 is the fifth entry, so its offset is 16 + 4 * 4 = 32.
    const std::vector<const char*> matrixFields = {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31",
                                                   "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"};
    const Row rows[] = {
        {"Vector2", 8, {"x", "y"}, 4},
        {"Vector3", 12, {"x", "y", "z"}, 4},
        {"Vector4", 16, {"x", "y", "z", "w"}, 4},
        {"Quaternion", 16, {"x", "y", "z", "w"}, 4},
        {"Matrix4x4", 64, matrixFields, 4},
        {"Color", 16, {"r", "g", "b", "a"}, 4},
        {"Color32", 4, {"r", "g", "b", "a"}, 1},
        {"Rect", 16, {"x", "y", "width", "height"}, 4},
        {"Bounds", 24, {"center", "extents"}, 12},
        {"Ray", 24, {"origin", "direction"}, 12},
        {"LayerMask", 4, {"m_Mask"}, 4},
    };
    for (const Row& row : rows)
    {
        const srt::Class* klass = srt::ClassFromName(image, "KavelEngine", row.type);
        ASSERT_NE(klass, nullptr) << row.type;
        EXPECT_EQ(klass->valueSize, row.size) << row.type;
        std::vector<const srt::Field*> instanceFields;
        // Only fields with an offset of zero or more count as instance fields; the rest are left
        // out of the comparison.
        for (const srt::Field* f : klass->fields)
            if (f->offset >= 0)
                instanceFields.push_back(f);
        // Fatal on a mismatch, since the loop below indexes both lists with the same counter.
        ASSERT_EQ(instanceFields.size(), row.fields.size()) << row.type;
        for (size_t i = 0; i < row.fields.size(); ++i)
        {
            EXPECT_EQ(instanceFields[i]->name, row.fields[i]) << row.type;
            // Offsets include the 16 bytes ahead of the boxed data, while valueSize does not. For
            // Bounds, extents sits at 16 + 1 * 12 = 28; for Color32, a sits at 16 + 3 * 1 = 19.
            EXPECT_EQ(instanceFields[i]->offset, static_cast<int32_t>(16 + i * row.fieldStep)) << row.type;
        }
    }
}

// Script code reaches the members by name through the runtime's invocation.
TEST(MathLayoutTest, MembersAreInvocableByName)
{
    ASSERT_TRUE(math_test::StartWithMathFakes());
    const srt::Image* image = srt::ImageOpen("KavelEngine.dll");
    const srt::Class* vector3 = srt::ClassFromName(image, "KavelEngine", "Vector3");
    const srt::Method* normalize = srt::ClassGetMethodByName(vector3, "Normalize", 1);
    ASSERT_NE(normalize, nullptr);
    KavelEngine::Vector3 in{0.0f, 0.0f, 4.0f};
    // A value-type argument is passed as the address of its data, not as a boxed object.
    void* args[] = {&in};
    srt::Object* exception = nullptr;
    // The target is null because this Normalize is static and takes its vector as the one
    // argument. (0, 0, 4) has length 4 and becomes (0, 0, 1).
    srt::Object* result = srt::MethodInvoke(normalize, nullptr, args, &exception, false);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(srt::Unbox<KavelEngine::Vector3>(result).Equals(srt::Box(KavelEngine::Vector3{0.0f, 0.0f, 1.0f})));

    const srt::Class* mathf = srt::ClassFromName(image, "KavelEngine", "Mathf");
    ASSERT_NE(mathf, nullptr);
    const srt::Field* epsilon = srt::ClassGetFieldByName(mathf, "Epsilon");
    ASSERT_NE(epsilon, nullptr);
    // The smallest normal float, compared exactly and read through the static field's address.
    EXPECT_EQ(*static_cast<const float*>(epsilon->staticAddress), 1.17549435e-38f);
    for (const char* name : {"FloatLimits", "Random", "TextFormatter"})
        EXPECT_NE(srt::ClassFromName(image, "KavelEngine", name), nullptr) << name;
}
