/*
 * Checks how the connect configuration gets its values: defaults and endpoints when it is built,
 * then JSON documents applied on top. Values of the wrong type or out of range must leave the
 * earlier value in place, and a document changes just the fields it names. Most checks flatten the
 * record into one list of numbers, so an unexpected change in another field also shows. The last
 * test follows the record into the dispatcher's settings, where the protocol version chooses the
 * body form.
 */
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/ConnectConfig.h"

#include <gtest/gtest.h>

using namespace KavelEngine::CloudWebService;

namespace
{
// Every field of the record, for comparing a whole record at once.
std::vector<int64_t> Fields(const ConnectConfig& c)
{
    // The expected lists in the tests follow this order, with true as 1 and false as 0: index 2,
    // for example, is the protocol version. The addresses are strings and are compared separately.
    std::vector<int64_t> f = {c.connectEnabled,         c.analyticsEnabled,     c.protocolVersion,
                              c.minWaitCount,           c.maxEventsPerRequest,  c.blockTimeoutSeconds,
                              c.maxEventsPerBlock,      c.resumeTimeoutSeconds, c.maxContinuousRequests,
                              c.continuousPauseSeconds, c.archiveExpirySeconds, c.customEventsPerHour,
                              c.customEventItemCount,   c.customEventItemsSize};
    // The retry intervals come last because their number varies; a missing or extra one changes
    // the length and makes the comparison fail.
    f.insert(f.end(), c.retryIntervals.begin(), c.retryIntervals.end());
    return f;
}
} // namespace

TEST(ConnectConfigTest, DefaultsAndEndpointsFromTheSettings)
{
    ConnectConfig off;
    EXPECT_EQ(off.eventsUrl, "");
    EXPECT_EQ(off.configBaseUrl, "");
    // Read in the order of Fields: 2592000 seconds is 30 days (30 x 86400), and the last six
    // numbers are the retry intervals. The -1 means that no protocol version has been given.
    EXPECT_EQ(Fields(off), (std::vector<int64_t>{1,       1,   -1, 1,   30, 300, 300, 1800, 20,  60,
                                                 2592000, 100, 10, 500, 1,  2,   30,  60,   120, 300}));

    // The settings are global, so they are saved and put back for the tests that follow.
    CloudSettings saved = GetCloudSettings();
    GetCloudSettings().eventsUrl = "https://events.test";
    GetCloudSettings().configBaseUrl = "https://config.test";
    ConnectConfig on;
    // Restored before the checks, which also shows that the record holds its own copies of the
    // addresses.
    GetCloudSettings() = saved;
    // The path is added to the events address; the configuration base is taken as it is.
    EXPECT_EQ(on.eventsUrl, "https://events.test/v1/events");
    EXPECT_EQ(on.configBaseUrl, "https://config.test");
}

// The result and the effect are separate. False means that no section object could be read, as
// with broken text or an array; true means that one was found, even if none of its values was
// usable.
TEST(ConnectConfigTest, DocumentsThatChangeNothing)
{
    const ConnectConfig defaults;
    const struct
    {
        const char* text;
        bool result;
    } cases[] = {
        {"", false},
        {"{}", false},
        {"{\"connect\":", false},
        {"[1,2]", false},
        {"{\"connect\":7,\"analytics\":\"x\"}", false}, // sections that are not objects
        {"{\"connect\":{\"enabled\":\"false\",\"protocol_version\":\"1\",\"events_end_point\":3}}", true},
        {"{\"connect\":{\"session\":{\"resume_timeout_in_sec\":0,\"dispatch_retry_in_sec\":[\"a\",null,0,-5]}}}", true},
        {"{\"connect\":{\"session\":{\"dispatch_retry_in_sec\":[],\"grouping\":[1]}}}", true},
        {"{\"connect\":{\"session\":{\"grouping\":{\"max_num_in_queue\":-1,\"max_num_in_group\":-30,"
         "\"min_wait_num_in_group\":-1,\"max_timeout_in_sec\":-1,\"archived_session_expiry_time_in_sec\":-1,"
         "\"max_continuous_request\":-2,\"max_continuous_request_timeout_in_sec\":-60}}}}",
         true},
        {"{\"connect\":{\"protocol_version\":4294967296,\"session\":{\"grouping\":{\"max_num_in_queue\":3e10,"
         "\"max_num_in_group\":2147483648}}}}",
         true},
    };
    for (const auto& c : cases)
    {
        // A fresh record for each row, since applied values would otherwise carry over into the
        // next.
        ConnectConfig config;
        EXPECT_EQ(config.ApplyJson(c.text), c.result) << c.text;
        // Range is checked before narrowing. 4294967296 is 2^32 and would become 0 in 32 bits,
        // which is a valid protocol version, and 2147483648 is one more than a signed 32-bit
        // number holds. Both must leave the default.
        EXPECT_EQ(Fields(config), Fields(defaults)) << c.text;
        EXPECT_EQ(config.eventsUrl, defaults.eventsUrl) << c.text;
    }
}

// Gives nearly every field a value of its own, so that two swapped keys would show in the list.
TEST(ConnectConfigTest, EveryKeyReachesItsField)
{
    ConnectConfig config;
    ASSERT_TRUE(config.ApplyJson(R"({"connect":{"enabled":false,"events_end_point":"https://e.test/v1/events",
        "protocol_version":1,"session":{"resume_timeout_in_sec":900,"dispatch_retry_in_sec":[3,"a",7,null],
        "grouping":{"max_num_in_queue":100,"max_num_in_group":10,"min_wait_num_in_group":2,"max_timeout_in_sec":45,
        "archived_session_expiry_time_in_sec":0,"max_continuous_request":5,
        "max_continuous_request_timeout_in_sec":9.9}}},
        "analytics":{"enabled":false,"events":{"custom_event":{"max_event_per_hour":1,"max_num_of_items":-2,
        "max_total_items_size":3}}}})"));
    EXPECT_EQ(config.eventsUrl, "https://e.test/v1/events");
    // The retry list [3,"a",7,null] keeps 3 and 7, and 9.9 becomes 9. An expiry of 0 is taken
    // although -1 is ignored, and the item count accepts even -2.
    EXPECT_EQ(Fields(config), (std::vector<int64_t>{0, 0, 1, 2, 10, 45, 100, 900, 5, 9, 0, 1, -2, 3, 3, 7}));

    // Settings accumulate over documents; only "analytics" leaves connect alone.
    ASSERT_TRUE(config.ApplyJson("{\"analytics\":{\"enabled\":true}}"));
    EXPECT_FALSE(config.connectEnabled);
    EXPECT_TRUE(config.analyticsEnabled);
    // Still 100 from the first document, not back at the default of 300.
    EXPECT_EQ(config.maxEventsPerBlock, 100);

    // At most 20 retry numbers are read; fractions are cut toward zero.
    std::string retry = "{\"connect\":{\"session\":{\"dispatch_retry_in_sec\":[";
    // Builds the list 1.7, 2, 3 up to 25, closing the brackets after the last number.
    for (int i = 1; i <= 25; ++i)
        retry += std::to_string(i) + (i == 1 ? ".7" : "") + (i < 25 ? "," : "]}}}");
    ASSERT_TRUE(config.ApplyJson(retry));
    // The new list replaces the earlier 3 and 7 instead of growing it. Of 25 numbers, 21 to 25 are
    // left out, so the last is 20, and 1.7 has become 1.
    ASSERT_EQ(config.retryIntervals.size(), 20u);
    EXPECT_EQ(config.retryIntervals.front(), 1);
    EXPECT_EQ(config.retryIntervals.back(), 20);
}

TEST(ConnectConfigTest, TheProtocolVersionChoosesTheFormAndHeaderKey)
{
    ConnectConfig config;
    config.eventsUrl = "https://e.test/v1/events";
    const struct
    {
        int32_t protocol;
        const char* overrideUrl;
        bool legacy;
        const char* headerKey;
        const char* url;
    } cases[] = {
        {0, "", true, "header", "https://e.test/v1/events"},
        {1, "", false, "common", "https://e.test/v1/events"},
        {1, "http://127.0.0.1:9/ev", false, "common", "http://127.0.0.1:9/ev"},
    };
    for (const auto& c : cases)
    {
        DispatchSettings settings;
        // Version 0 gives the legacy form with the key "header", version 1 the line form with
        // "common". A non-empty override address wins over the configured one, while limits and
        // intervals come from the configuration in each case.
        FillDispatchSettings(config, c.protocol, c.overrideUrl, settings);
        EXPECT_EQ(settings.legacyForm, c.legacy);
        EXPECT_EQ(settings.headerKey, c.headerKey);
        EXPECT_EQ(settings.eventsKey, "events");
        EXPECT_EQ(settings.eventsUrl, c.url);
        EXPECT_EQ(settings.maxEventsPerRequest, 30);
        EXPECT_EQ(settings.retryIntervals, (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
    }
}
