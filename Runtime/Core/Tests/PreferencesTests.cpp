/*
 * Runs the preference functions against an in-memory store, then with none installed, to show
 * where values are read from and written to.
 */
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Tests/MapPreferenceStore.h"

#include <gtest/gtest.h>

TEST(Preferences, YesNoAndStore)
{
    MapPreferenceStore store;
    // The store is a local whose address is installed here, so it has to be uninstalled before the
    // test returns.
    SetPreferenceStore(&store);
    struct Case
    {
        const char* stored;
        bool defaultValue;
        bool expected;
    };
    // Exactly "yes" and "no" decide the result; other text, such as "YES" or "1", falls back to
    // the default, as does a missing key.
    const Case cases[] = {
        {"yes", false, true}, {"no", true, false},   {"YES", false, false},
        {"1", true, true},    {nullptr, true, true}, {"", false, false},
    };
    for (const Case& c : cases)
    {
        store.values.clear();
        if (c.stored != nullptr)
            store.values["key"] = c.stored;
        EXPECT_EQ(GetPreferenceBool("key", c.defaultValue), c.expected) << (c.stored ? c.stored : "missing");
    }
    SetPreferenceBool("flag", true);
    EXPECT_EQ(store.values["flag"], "yes");
    SetPreferenceBool("flag", false);
    EXPECT_EQ(store.values["flag"], "no");
    SetPreferenceString("name", "value");
    EXPECT_EQ(GetPreferenceString("name"), "value");
    EXPECT_EQ(GetPreferenceString("none"), "");

    // Without an installed store the values stay in the process.
    SetPreferenceStore(nullptr);
    EXPECT_EQ(GetPreferenceString("name"), "");
    SetPreferenceBool("flag", true);
    EXPECT_TRUE(GetPreferenceBool("flag", false));
    // The write of true above did not reach the uninstalled store, which keeps its earlier "no".
    EXPECT_EQ(store.values["flag"], "no");
}
