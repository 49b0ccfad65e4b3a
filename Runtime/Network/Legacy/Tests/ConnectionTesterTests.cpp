/*
 * Runs ConnectionTester against test endpoints and checks the status it ends with: for each NAT
 * kind, for a plain reachability test, for an endpoint that hangs up, for one that stays silent,
 * and with the network manager doing the updating. The tests drive both ends themselves, calling
 * the tester's update and then pumping the endpoint. Timeouts are reached by moving s_Now by hand.
 */
#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include "Platform/NetworkingKit/Testing/TestEndpoints.h"
#include "Runtime/Network/Legacy/ConnectionTester.h"

using netkit::testing::TestConnectionTester;

using ConnectionTesterTest = NetworkManagerTest;

namespace
{
// Pumps the tester's side and the endpoint until the endpoint has `id`.
bool EndpointGets(TestPeer& endpoint, ConnectionTester& tester, uint8_t id)
{
    // Update is handed in as the callback because nothing else drives the tester while the
    // endpoint waits.
    return endpoint.WaitFor(id, [&] { tester.Update(); });
}
} // namespace

TEST_F(ConnectionTesterTest, NATKindsGiveTheirStatuses)
{
    struct Case
    {
        uint8_t kind;
        int32_t status;
    };
    // Pairs of the kind the endpoint reports and the status the tester must end with. Kind 5 is
    // past the last accepted one and gives the error status -2.
    const Case cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        // Cleared each round because the log check below also demands that the accepted kinds
        // leave no invalid-type message.
        m_Log.clear();
        TestConnectionTester testerEndpoint(c.kind);
        TestPeer& endpoint = testerEndpoint.GetTestPeer();
        ASSERT_TRUE(testerEndpoint.Start());
        ConnectionTester tester(PeerAddress(endpoint));
        ASSERT_TRUE(tester.StartTest(true, 1234));
        ASSERT_TRUE(EndpointGets(endpoint, tester, 253));
        // The id byte is followed by the number given to StartTest in four bytes, high byte first:
        // 1234 is 0x04D2.
        EXPECT_EQ(endpoint.Find(253)->data, (Bytes{253, 0, 0, 0x04, 0xD2}));
        // The bound of 3000 rounds keeps a run that never finishes from hanging the suite.
        for (int i = 0; i < 3000 && tester.GetTestRunning() != 0; ++i)
        {
            tester.Update();
            endpoint.Pump({}, 1);
        }
        EXPECT_EQ(tester.GetStatus(), c.status);
        EXPECT_EQ(m_Log.Contains("Connection Tester returned invalid NAT type."), c.status == -2);
    }
}

TEST_F(ConnectionTesterTest, ReachabilityAnswerAndTimeout)
{
    TestConnectionTester testerEndpoint;
    TestPeer& endpoint = testerEndpoint.GetTestPeer();
    ASSERT_TRUE(testerEndpoint.Start());
    ConnectionTester tester(PeerAddress(endpoint));
    ASSERT_TRUE(tester.StartTest(false, 7));
    ASSERT_TRUE(EndpointGets(endpoint, tester, 253));
    for (int i = 0; i < 3000 && tester.GetTestRunning() != 0; ++i)
    {
        tester.Update();
        endpoint.Pump({}, 1);
    }
    EXPECT_EQ(tester.GetStatus(), 3);

    // A tester that hangs up ends the test with an error.
    m_Manager->SetDebugLevel(1);
    TestPeer leaving;
    ASSERT_TRUE(leaving.Start());
    ConnectionTester dropped(PeerAddress(leaving));
    ASSERT_TRUE(dropped.StartTest(false, 7));
    ASSERT_TRUE(EndpointGets(leaving, dropped, 253));
    // The address to hang up on is the sender of packet 253, so this line relies on the wait above
    // having found that packet.
    leaving.GetPeer().CloseConnection(leaving.Find(253)->sender, true);
    for (int i = 0; i < 3000 && dropped.GetTestRunning() != 0; ++i)
    {
        dropped.Update();
        leaving.Pump({}, 1);
    }
    EXPECT_EQ(dropped.GetStatus(), -2);
    EXPECT_TRUE(m_Log.Contains("Disconnected from connection tester."));

    // A tester that never answers: -2 for one update after 60 s, the stored
    // status unchanged.
    TestPeer silent;
    ASSERT_TRUE(silent.Start());
    ConnectionTester waiting(PeerAddress(silent));
    ASSERT_TRUE(waiting.StartTest(false, 7));
    s_Now += 60.0;
    // At exactly 60.0 s the update still returns -1; the further 1.5 s, 61.5 s in all, crosses the
    // limit.
    EXPECT_EQ(waiting.Update(), -1);
    s_Now += 1.5;
    EXPECT_EQ(waiting.Update(), -2);
    EXPECT_TRUE(m_Log.Contains("Timeout during connection test"));
    EXPECT_EQ(waiting.Update(), -1);
}

TEST_F(ConnectionTesterTest, TheManagerStoresTheTestersStatusEachUpdate)
{
    TestConnectionTester testerEndpoint;
    TestPeer& endpoint = testerEndpoint.GetTestPeer();
    ASSERT_TRUE(testerEndpoint.Start());
    auto tester = std::make_unique<ConnectionTester>(PeerAddress(endpoint));
    ASSERT_TRUE(tester->StartTest(false, 7));
    // Ownership moves to the manager on the next line, so this pointer may be used only until the
    // manager's tester is replaced at the end.
    ConnectionTester* raw = tester.get();
    m_Manager->SetConnectionTester(std::move(tester));
    ASSERT_TRUE(endpoint.WaitFor(253, [this] { m_Manager->UpdateNetworking(); }));
    ASSERT_TRUE(ManagerUntil(endpoint, [&] { return m_Manager->GetConnectionTesterStatus() == 3; }));
    EXPECT_EQ(raw->GetTestRunning(), 0);
    // An incoming connection from the tester's address: reachable.
    m_Manager->SetConnectionTesterAddress(PeerAddress(endpoint));
    netkit::Packet packet;
    uint8_t id = netkit::kIdNewIncomingConnection;
    packet.data = &id;
    packet.length = 1;
    packet.systemAddress = PeerAddress(endpoint);
    m_Manager->SetHandledPacket(&packet);
    m_Manager->ProcessPacket(id);
    // The packet and its one data byte live in this stack frame, so the manager must drop the
    // pointer before the test returns.
    m_Manager->SetHandledPacket(nullptr);
    // The run had already finished with 3, so handling the incoming connection has to overwrite a
    // stored result.
    EXPECT_EQ(raw->GetStatus(), 2);
    m_Manager->SetConnectionTester(nullptr);
}
