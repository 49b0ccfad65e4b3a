/*
 * Exercises PlayerPrefs through its static calls, with sys::UserDefaults as the store beneath it.
 * Most tests write a value and read it back with a default that differs from it, so a result equal
 * to the default means the read found nothing of that type. Two tests reach under PlayerPrefs to
 * the shared standard defaults, one to plant values PlayerPrefs did not write, the other to reset
 * them between a write and its reads.
 */
#include "Platform/System/UserDefaults.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"

#include <thread>

using PlayerPrefsTest = SandboxFixture;

TEST_F(PlayerPrefsTest, ValuesReadBackOnlyAsTheirOwnType)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("int", 42));
    ASSERT_TRUE(PlayerPrefs::SetFloat("float", 2.5f));
    ASSERT_TRUE(PlayerPrefs::SetString("string", "text"));
    // An empty string counts as a set value: its read below gives "" and not the default.
    ASSERT_TRUE(PlayerPrefs::SetString("empty", ""));

    EXPECT_EQ(PlayerPrefs::GetInt("int", -1), 42);
    EXPECT_EQ(PlayerPrefs::GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("int", "default"), "default");

    EXPECT_EQ(PlayerPrefs::GetFloat("float", -1.0f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("float", -1), -1);

    EXPECT_EQ(PlayerPrefs::GetString("string", "default"), "text");
    EXPECT_EQ(PlayerPrefs::GetInt("string", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");

    EXPECT_EQ(PlayerPrefs::GetInt("never set", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("never set", "d"), "d");

    ASSERT_TRUE(PlayerPrefs::SetString("int", "replaced")); // any type replaces any type
    EXPECT_EQ(PlayerPrefs::GetInt("int", -1), -1);
}

// Writes under each spelling and reads under the other, so the later write wins whichever name it
// used.
TEST_F(PlayerPrefsTest, AtAndUnderscoreNameOnePreference)
{
    PlayerPrefs::SetInt("a@b", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("a_b", 0), 5);
    PlayerPrefs::SetInt("a_b", 6);
    EXPECT_EQ(PlayerPrefs::GetInt("a@b", 0), 6);
}

TEST_F(PlayerPrefsTest, NumbersFromOtherWritersFollowTheirTypeCodes)
{
    struct Case
    {
        sys::PlistValue value;
        // An expected -1 here or in asFloat is the default coming back, for a type code that
        // getter does not accept. 0x100000005 is 2^32 + 5, so its low 32 bits leave 5.
        int32_t asInt;
        float asFloat;
    } cases[] = {
        {sys::PlistValue::Real(0.1, 'd'), -1, 0.1f}, // a double narrows to float
        {sys::PlistValue::Integer(3, 'c'), 3, -1.0f},
        {sys::PlistValue::Integer(4, 'Q'), 4, -1.0f},
        {sys::PlistValue::Integer(0x100000005LL, 'q'), 5, -1.0f}, // cut to 32 bits
        {sys::PlistValue::Boolean(true), -1, -1.0f},
        {sys::PlistValue::MakeArray(), -1, -1.0f},
    };
    for (const Case& c : cases)
    {
        // Every case reuses one key, so each value replaces the one before.
        sys::UserDefaults::Standard().SetObject("other", c.value);
        EXPECT_EQ(PlayerPrefs::GetInt("other", -1), c.asInt) << int(c.value.TypeCode());
        EXPECT_EQ(PlayerPrefs::GetFloat("other", -1.0f), c.asFloat) << int(c.value.TypeCode());
        EXPECT_EQ(PlayerPrefs::GetString("other", "d"), "d");
    }
}

TEST_F(PlayerPrefsTest, InvalidUtf8)
{
    // Stored first so that the default read below shows a removal, not just a set that did
    // nothing.
    PlayerPrefs::SetString("key", "kept");
    // A value without a platform form removes the preference.
    EXPECT_TRUE(PlayerPrefs::SetString("key", "\xff\xfe"));
    EXPECT_EQ(PlayerPrefs::GetString("key", "default"), "default");
    // A key without one cannot be stored: the set says so.
    EXPECT_FALSE(PlayerPrefs::SetInt("\xc3", 1));
    EXPECT_EQ(PlayerPrefs::GetInt("\xc3", 9), 9);
}

TEST_F(PlayerPrefsTest, SyncPersistsAcrossRuns)
{
    PlayerPrefs::SetInt("level", 3);
    PlayerPrefs::SetFloat("volume", 0.75f);
    PlayerPrefs::SetString("name", "Ada \xc3\xa9");
    PlayerPrefs::Sync();
    // Must follow Sync, since the reads after it are meant to find what was persisted.
    sys::UserDefaults::ResetStandard(); // as a new process would
    EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0f), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Ada \xc3\xa9");
    EXPECT_TRUE(std::filesystem::exists(m_Root + "/Library/Preferences/com.example.game.plist"));
}

// Each thread writes its own key and reads the other's. Those reads are discarded because their
// values depend on timing; only the last writes, 99 for both keys, are certain.
TEST_F(PlayerPrefsTest, WorkerThreadMayUseThePreferences)
{
    std::thread worker(
        []
        {
            for (int i = 0; i < 100; ++i)
            {
                PlayerPrefs::SetInt("worker", i);
                PlayerPrefs::GetString("main");
            }
            PlayerPrefs::Sync();
        });
    for (int i = 0; i < 100; ++i)
    {
        PlayerPrefs::SetString("main", std::to_string(i));
        PlayerPrefs::GetInt("worker");
    }
    // Joining first ensures the worker's last write has happened before the checks.
    worker.join();
    EXPECT_EQ(PlayerPrefs::GetInt("worker"), 99);
    EXPECT_EQ(PlayerPrefs::GetString("main"), "99");
}
