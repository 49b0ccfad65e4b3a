/*
 * Tests the manager's ping queue against a fake socket layer whose static fields set the receive
 * result and delay. Queued pings start only from UpdateNetworking, so the first test pumps it
 * until both are done, while the second pumps it once and destroys the manager with that ping
 * unfinished. The requests are still read and released after the queue has let go of them.
 */
#include "Runtime/Network/Legacy/NetworkUtility.h"
#include "Runtime/Network/Legacy/Tests/FakeSocketLayer.h"
#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include <chrono>
#include <thread>

TEST_F(NetworkManagerTest, QueuedPingsRunOneAtATimeOnThePingThread)
{
    FakeSocketLayer fake;
    FakeSocketLayer::receiveResult = 64;
    FakeSocketLayer::receiveMilliseconds = 5;
    PingTime* first = new PingTime("10.0.0.1");
    PingTime* second = new PingTime("10.0.0.2");
    m_Manager->QueuePing(first);
    m_Manager->QueuePing(second);
    EXPECT_EQ(m_Manager->GetQueuedPingCount(), 2u);
    // Bounded wait: 2000 rounds of at least 1 ms each, so a ping that never finishes fails the
    // checks below instead of hanging the test.
    for (int i = 0; i < 2000 && !(first->IsDone() && second->IsDone()); ++i)
    {
        m_Manager->UpdateNetworking();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(first->GetTime(), 5);
    EXPECT_STREQ(m_Manager->GetPingThread().GetName(), "PingThread");
    EXPECT_EQ(m_Manager->GetPingThread().GetPriority(), kNormalPriority);
    EXPECT_EQ(m_Manager->GetQueuedPingCount(), 0u);
    first->Release();
    second->Release();
}

TEST_F(NetworkManagerTest, DestroyingTheManagerWhileAPingRunsReleasesTheQueue)
{
    FakeSocketLayer fake;
    FakeSocketLayer::receiveResult = -1;
    // Long enough for the first ping to be still receiving when the manager is destroyed.
    FakeSocketLayer::receiveSleepMs = 30;
    std::vector<PingTime*> requests;
    for (int i = 0; i < 20; ++i)
    {
        requests.push_back(new PingTime("10.0.0." + std::to_string(i + 1)));
        m_Manager->QueuePing(requests.back());
    }
    m_Manager->UpdateNetworking(); // starts the oldest
    EXPECT_EQ(m_Manager->GetQueuedPingCount(), 19u);
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    // The running one ended with the manager; the others never ran.
    EXPECT_TRUE(requests[0]->IsDone());
    EXPECT_EQ(requests[0]->GetTime(), -1);
    for (int i = 1; i < 20; ++i)
        EXPECT_FALSE(requests[size_t(i)]->IsDone()) << i;
    for (PingTime* request : requests)
        request->Release();
}
