/*
 * Checks the scripting access layer against a running script runtime, which a shared fixture
 * starts before each test. The tests take classes from the base class library or KavelEngine.dll
 * and pass the handles on to the method, string, array, field and invocation calls. Some of them
 * pin exact offsets, such as the 16 bytes in front of a wrapper's native pointer and the 32 in
 * front of an array's elements, so a change to the object layout shows up here.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class AccessLayerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scripting_test::StartRuntime()); }
    RuntimeForTest m_Runtime;

    static ScriptingClassPtr Corlib(const char* nameSpace, const char* name)
    {
        return ScriptingClassFromName(ScriptingGetCorlib(), nameSpace, name);
    }
};

TEST_F(AccessLayerTest, NullInputsGiveNeutralResults)
{
    EXPECT_EQ(ScriptingArrayLength(nullptr), 0u);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(nullptr), nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(nullptr), "");
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromName(nullptr, "System", "Object"), nullptr);
    EXPECT_EQ(ScriptingClassFromName(ScriptingGetCorlib(), "System", "NoSuchClass"), nullptr);
}

TEST_F(AccessLayerTest, MethodLookupSearchesBasesUnlessAskedNotTo)
{
    ScriptingClassPtr argumentNull = Corlib("System", "ArgumentNullException");
    ScriptingClassPtr exception = Corlib("System", "Exception");
    ASSERT_NE(argumentNull, nullptr);
    struct Case
    {
        const char* name;
        int32_t argCount;
        int32_t flags;
        bool found;
    };
    // get_StackTrace is declared by Exception, one of the bases of ArgumentNullException, and
    // takes no arguments. A count of -1 leaves the number open, 0 matches and 1 does not; asking
    // for static methods only, or leaving out the bases, also hides it.
    const Case cases[] = {
        {"get_StackTrace", -1, 0, true},
        {"get_StackTrace", 0, kScriptingMethodInstanceOnly | kScriptingMethodNoParameters, true},
        {"get_StackTrace", 1, 0, false},
        {"get_StackTrace", -1, kScriptingMethodStaticOnly, false},
        {"get_StackTrace", -1, kScriptingMethodNoBaseSearch, false},
        {"NoSuchMethod", -1, 0, false},
    };
    for (const Case& c : cases)
    {
        ScriptingMethodPtr m = ScriptingClassGetMethodByName(argumentNull, c.name, c.argCount, c.flags);
        EXPECT_EQ(m != nullptr, c.found) << c.name << " " << c.argCount << " " << c.flags;
        if (m != nullptr)
        {
            // The method reports the class that declares it, not the derived class where the
            // search began.
            EXPECT_EQ(ScriptingMethodGetClass(m), exception);
        }
    }
}

TEST_F(AccessLayerTest, OpenGenericDefinitionsAreNotFound)
{
    ScriptingClassPtr outer = ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", "Outer");
    ASSERT_NE(outer, nullptr);
    // Outer is known to exist at this point, so the null comes from the method search itself. The
    // List`1 check shows that a generic class, unlike such a method, can still be looked up by
    // name.
    EXPECT_EQ(ScriptingClassGetMethodByName(outer, "Find"), nullptr);
    EXPECT_TRUE(
        ScriptingClassIsGeneric(ScriptingClassFromName(ScriptingGetCorlib(), "System.Collections.Generic", "List`1")));
}

TEST_F(AccessLayerTest, StringsRoundTripThroughUTF16)
{
    // U+1F600 needs a surrogate pair and comes back as four bytes.
    const char text[] = "A\xC3\xA9\xF0\x9F\x98\x80";
    ScriptingStringPtr s = ScriptingStringNewUTF16(text, std::strlen(text));
    // The seven bytes are one for A, two for U+00E9 and four for U+1F600; they become 1 + 1 + 2 =
    // 4 UTF-16 units, and unit 2 is the high half of the pair.
    EXPECT_EQ(ScriptingStringGetLength(s), 4);
    EXPECT_EQ(ScriptingStringGetChars(s)[2], 0xD83D);
    EXPECT_EQ(ScriptingStringToUTF8(s), text);
    // Only the given bytes count.
    EXPECT_EQ(ScriptingStringToUTF8(ScriptingStringNewUTF16("abcdef", 3)), "abc");
}

TEST_F(AccessLayerTest, ArraysAndWrappersKeepTheSharedLayout)
{
    ScriptingClassPtr objectClass = Corlib("System", "Object");
    ScriptingArrayPtr array = ScriptingArrayNew(objectClass, 8, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ScriptingArrayLength(array), 3u);
    // The address follows from the element size passed in, not from the 8 the array was made with:
    // element 2 of size 4 lies 2 * 4 = 8 bytes past the 32-byte start.
    EXPECT_EQ(ScriptingArrayGetElementAddress(array, 2, 4), reinterpret_cast<char*>(array) + 32 + 8);
    ScriptingStringPtr s = ScriptingStringNew("x");
    ScriptingArraySetElement(array, 1, s);
    EXPECT_EQ(ScriptingArrayGetElement(array, 1), s);
    EXPECT_EQ(ScriptingArrayGetElement(array, 0), nullptr);

    ScriptingClassPtr wrapperClass = FindScriptingClassInLoadedAssemblies("", "KavelEngine", "Object");
    // Without a script manager only the base class library is searched.
    EXPECT_EQ(wrapperClass, nullptr);
    ScriptingClassPtr engineObject =
        ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", "Object");
    ASSERT_NE(engineObject, nullptr);
    ScriptingObjectPtr wrapper = ScriptingObjectNew(engineObject);
    Object* native = reinterpret_cast<Object*>(0x1234560);
    ScriptingObjectSetCachedPtr(wrapper, native);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), native);
    EXPECT_EQ(*reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + 16), native);
}

TEST_F(AccessLayerTest, InvocationReturnsExceptionsInsteadOfThrowing)
{
    ScriptingClassPtr exceptionClass = Corlib("System", "Exception");
    ScriptingExceptionPtr e = ScriptingExceptionNew(ScriptingGetCorlib(), "System", "InvalidOperationException", "m");
    ASSERT_NE(e, nullptr);
    // Both calls below share this variable; the first must leave it null, or the later check could
    // not tell which call raised.
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr message =
        ScriptingMethodInvokeNoArgs(ScriptingClassGetMethodByName(exceptionClass, "get_Message"), e, &thrown);
    EXPECT_EQ(thrown, nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(message), "m");

    // A null target of an instance method is refused by the runtime.
    ScriptingObjectPtr result =
        ScriptingMethodInvokeNoArgs(ScriptingClassGetMethodByName(exceptionClass, "get_Message"), nullptr, &thrown);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(thrown)), "NullReferenceException");
}

TEST_F(AccessLayerTest, FieldAndTypeQueries)
{
    ScriptingClassPtr engineObject =
        ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", "Object");
    ScriptingFieldPtr cached = ScriptingClassGetFieldByName(engineObject, "m_CachedPtr");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(ScriptingFieldGetOffset(cached), 16);
    EXPECT_FALSE(ScriptingFieldIsPublic(ScriptingFieldGetFlags(cached)));
    EXPECT_TRUE(ScriptingFieldIsPublic(0x16));
    EXPECT_EQ(ScriptingFieldGetParent(cached), engineObject);
    char* name = ScriptingTypeGetName(ScriptingFieldGetType(cached));
    EXPECT_STREQ(name, "System.IntPtr");
    // The caller owns the returned name and gives it back through ScriptingFree once the
    // comparison is done.
    ScriptingFree(name);
    // The message is built without a check that the type is an enum: System.IntPtr is not one. The
    // class appears without its namespace.
    EXPECT_EQ(ScriptingFieldUnsupportedEnumMessage(cached),
              "Unsupported enum type 'System.IntPtr' used for field 'm_CachedPtr' in class 'Object'");

    ScriptingClassPtr single = Corlib("System", "Single");
    ScriptingClassPtr singleArray = ScriptingArrayClassGet(single, 1);
    // An array type yields its element class, so an array of Single leads back to Single, whose 4
    // bytes are the element size checked next.
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(singleArray)), single);
    EXPECT_EQ(ScriptingArrayClassElementSize(singleArray), 4);
    EXPECT_EQ(ScriptingTypeGetTypeCode(ScriptingClassGetType(singleArray)), 29);
}
} // namespace
