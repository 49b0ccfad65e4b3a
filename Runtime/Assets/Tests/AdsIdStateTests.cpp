/*
 * Follows an advertising id request through AdsIdState: a listener is queued, the installed fetch
 * function supplies the id, then the queued listeners are told and forgotten. The fixture creates
 * and destroys the state through RuntimeStaticRegistry, while the fetch function is installed by a
 * separate call and reset at the end of a test. Listeners are passed as bare pointers to objects
 * the test owns, so they have to live until they have been called.
 */
#include "Runtime/Assets/AdsIdState.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records each call with what the state held at the time.
class RecordingAdsIdListener : public IAdsIdListener
{
public:
    struct Call
    {
        std::string identifier;
        bool tracking;
        std::string error;
    };
    void OnAdsIdReceived(AdsIdState& state, bool trackingEnabled, const char* errorText) override
    {
        // The texts are copied into strings, so a record keeps what was seen even if the state
        // changes later.
        calls.push_back({state.GetIdentifier().c_str(), trackingEnabled, errorText});
    }
    std::vector<Call> calls;
};

// Answers within the call, which lets RequestAdsId notify its listener before it returns.
bool FetchKnownAdsId(AdsIdState& state)
{
    state.SetAdsId("6D92078A-8246-4BA4-AE5B-76104861E7DC", true);
    return true;
}

class AdsIdStateTest : public ::testing::Test
{
protected:
    void SetUp() override { RuntimeStaticRegistry::InitializeAll(); }
    void TearDown() override
    {
        // Without this reset the function installed by one test would still answer in the next.
        SetAdsIdFetchFunction(nullptr);
        RuntimeStaticRegistry::CleanupAll();
        EXPECT_EQ(GetAdsIdState(), nullptr);
    }
};

TEST_F(AdsIdStateTest, EachRequestCallsOnlyItsOwnListenerOnce)
{
    struct Case
    {
        AdsIdFetchFunction fetch;
        const char* identifier;
        bool tracking;
    };
    // Without the platform's advertising service the answer is empty and not tracking.
    for (Case c : {Case{nullptr, "", false}, Case{&FetchKnownAdsId, "6D92078A-8246-4BA4-AE5B-76104861E7DC", true}})
    {
        SetAdsIdFetchFunction(c.fetch);
        AdsIdState* state = GetAdsIdState();
        ASSERT_NE(state, nullptr);
        // New listeners for each case make an expected count of one hold in both rounds. They may
        // end with the loop body because the state drops a listener once it is told.
        RecordingAdsIdListener first, second;
        EXPECT_TRUE(state->RequestAdsId(&first));
        EXPECT_TRUE(state->RequestAdsId(&second));
        for (RecordingAdsIdListener* listener : {&first, &second})
        {
            ASSERT_EQ(listener->calls.size(), 1u) << c.identifier;
            EXPECT_EQ(listener->calls[0].identifier, c.identifier);
            EXPECT_EQ(listener->calls[0].tracking, c.tracking);
            EXPECT_EQ(listener->calls[0].error, "");
        }
        EXPECT_STREQ(state->GetIdentifier().c_str(), c.identifier);
        EXPECT_EQ(state->IsTrackingEnabled(), c.tracking);
    }
}

TEST_F(AdsIdStateTest, QueuedListenersAreCalledInRequestOrderThenDropped)
{
    AdsIdState* state = GetAdsIdState();
    std::vector<int> order;
    struct OrderListener : IAdsIdListener
    {
        std::vector<int>* order;
        int tag;
        void OnAdsIdReceived(AdsIdState&, bool, const char*) override { order->push_back(tag); }
    } a, b, c;
    a.order = b.order = c.order = &order;
    a.tag = 1;
    b.tag = 2;
    c.tag = 3;
    state->AddListener(&a);
    state->AddListener(&b);
    // Asking queues c behind a and b and then notifies the whole queue, so listeners that were
    // only added are served too.
    state->RequestAdsId(&c);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    state->NotifyListeners(); // the list was emptied
    EXPECT_EQ(order.size(), 3u);
}

// Analytics ask from their own threads; every listener is still told exactly once.
TEST_F(AdsIdStateTest, RequestsFromSeveralThreadsEachReachTheirListener)
{
    SetAdsIdFetchFunction(&FetchKnownAdsId);
    AdsIdState* state = GetAdsIdState();
    constexpr int kThreads = 4;
    constexpr int kRequests = 200;
    std::latch start(kThreads);
    // All 4 * 200 listeners exist before a thread starts, so the addresses handed to the state
    // stay fixed.
    std::vector<std::vector<RecordingAdsIdListener>> listeners(kThreads, std::vector<RecordingAdsIdListener>(kRequests));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                start.arrive_and_wait(); // make the requests overlap
                for (RecordingAdsIdListener& listener : listeners[t])
                    state->RequestAdsId(&listener);
            });
    // The records are plain vectors; reading them has to wait until the threads are finished.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<RecordingAdsIdListener>& perThread : listeners)
        for (const RecordingAdsIdListener& listener : perThread)
        {
            ASSERT_EQ(listener.calls.size(), 1u);
            EXPECT_EQ(listener.calls[0].identifier, "6D92078A-8246-4BA4-AE5B-76104861E7DC");
        }
}
} // namespace
