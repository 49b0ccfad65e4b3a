/*
 * Exercises MasterServerInterface in two ways: live exchanges with a TestMasterServer, and
 * hand-built packets given straight to ProcessPacket. The fixture produces the interface, puts it
 * in the manager context beside the network manager and fakes the list of network interfaces. Live
 * tests pump the manager, the interface and the server until a condition holds, while fed packets
 * are handled inside the call. Results are read from the log, the host list and the script
 * messages. TakeMessages empties the message queue, so tests call it before a step whose messages
 * they compare exactly.
 */
#include "Runtime/Network/Legacy/MasterServerInterface.h"
#include "Runtime/Network/Legacy/Tests/FakeSocketLayer.h"
#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"

#include "Platform/NetworkingKit/DatabaseClient.h"
#include "Platform/NetworkingKit/Testing/TestEndpoints.h"

using netkit::DatabaseCell;
using netkit::DatabaseRow;
using netkit::DatabaseTable;
using netkit::testing::TestMasterServer;

namespace
{
const char* const kType = "kavel-duel";

// These three helpers set the present flag, the type and the one member that goes with that type.
// Tests make a cell missing by clearing present afterwards.
DatabaseCell Number(double value)
{
    DatabaseCell c;
    c.present = true;
    c.type = netkit::kCellNumber;
    c.number = value;
    return c;
}
DatabaseCell Text(const std::string& value)
{
    DatabaseCell c;
    c.present = true;
    c.type = netkit::kCellText;
    c.text = value;
    return c;
}
DatabaseCell Raw(const Bytes& value)
{
    DatabaseCell c;
    c.present = true;
    c.type = netkit::kCellBytes;
    c.bytes = value;
    return c;
}
// Packs each address into a 16-byte slot padded with zeros, so two addresses give 32 bytes. The
// copy doesn't check the length: pass at most 16 characters. Dotted IPv4 text has at most 15,
// which leaves room for a NUL.
Bytes Slots(const std::vector<std::string>& addresses)
{
    Bytes bytes;
    for (const std::string& a : addresses)
    {
        Bytes slot(16, 0);
        std::copy(a.begin(), a.end(), slot.begin());
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    return bytes;
}

// A reply table shaped as the master server sends it: four cells of its
// own, the eight host columns, the GUID.
DatabaseTable HostTable()
{
    DatabaseTable table;
    table.name = kType;
    using netkit::kCellBytes;
    using netkit::kCellNumber;
    using netkit::kCellText;
    // Two columns are called "Port", at index 3 and index 10, so the name alone does not identify
    // one. The cells in HostRowCells must keep this order.
    table.columns = {{"Row id", kCellNumber},  {"System address", kCellBytes}, {"Updates", kCellNumber},
                     {"Port", kCellNumber},    {"NAT", kCellNumber},            {"Game name", kCellText},
                     {"Players", kCellNumber}, {"Limit", kCellNumber},          {"Password", kCellNumber},
                     {"IP address", kCellBytes}, {"Port", kCellNumber},         {"Comment", kCellText},
                     {"GUID", kCellText}};
    return table;
}

// Tests change single cells by index: 5 is the game name, 11 the comment and 12 the GUID. The
// given port goes to index 10, while index 3 holds a fixed 4000, so mixing up the two port columns
// would show.
DatabaseRow HostRowCells(const std::string& name, const Bytes& addresses, double port, const std::string& guid)
{
    DatabaseRow row;
    row.cells = {Number(1), Raw({127, 0, 0, 1}), Number(1), Number(4000), Number(1), Text(name), Number(3),
                 Number(8), Number(1), Raw(addresses), Number(port), Text("co-op"), Text(guid)};
    return row;
}
} // namespace

class MasterServerTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        // Registered first, because Object::Produce below creates the interface from its class id.
        RegisterClassCallbacks(MasterServerInterface::kClassID, &MasterServerInterface::RegisterClass, nullptr,
                               nullptr, nullptr);
        NetworkManagerTest::SetUp();
        m_Master = static_cast<MasterServerInterface*>(
            Object::Produce(MasterServerInterface::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(ManagerContext::kMasterServerInterface, m_Master);
        // Filled here because the constructor of m_Sockets, which runs with the fixture's, clears
        // the table. Loopback stands between the two usable entries, so skipping it must not end
        // the listing.
        FakeSocketLayer::interfaces = {{"eth0", "192.168.1.20"}, {"lo", "127.0.0.1"}, {"eth1", "10.1.2.3"}};
        m_Manager->SetDebugLevel(2);
    }
    void TearDown() override
    {
        // Cleared first, so that the base teardown no longer finds the interface in the context.
        SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
        NetworkManagerTest::TearDown();
    }

    static netkit::SystemAddress Local(uint16_t port)
    {
        netkit::SystemAddress a;
        a.SetFromHost("127.0.0.1");
        a.port = port;
        return a;
    }

    // Pumps the master server, the manager and the interface until it holds.
    template <class Condition> bool Until(TestMasterServer& server, Condition condition)
    {
        // A condition that never holds gives false after 3000 rounds, for the caller's assertion
        // to report. It is tested after both updates and before the server is pumped, so what the
        // server does in one round is seen in the next.
        for (int i = 0; i < 3000; ++i)
        {
            m_Manager->UpdateNetworking();
            m_Master->UpdateNetworking();
            if (condition())
                return true;
            server.GetTestPeer().Pump({}, 1);
        }
        return false;
    }

    void Feed(const Bytes& bytes)
    {
        netkit::Packet packet;
        // The handler gets a copy, so the caller's bytes stay as they are. The copy is gone when
        // Feed returns.
        Bytes copy = bytes;
        packet.systemAddress = m_Master->GetMasterServerAddress();
        packet.length = uint32_t(copy.size());
        packet.data = copy.data();
        m_Master->ProcessPacket(packet);
    }
    // Encodes the table as a query reply, so the test goes through the same decoding as a packet
    // from the network.
    void FeedTable(const DatabaseTable& table)
    {
        netkit::BitStream stream;
        netkit::WriteQueryReply(stream, table);
        Feed(StreamBytes(stream));
    }

    FakeSocketLayer m_Sockets;
    MasterServerInterface* m_Master = nullptr;
};

TEST_F(MasterServerTest, AHostRegistersUpdatesAndIsListed)
{
    TestMasterServer server;
    ASSERT_TRUE(server.Start());
    m_Master->SetMasterServerAddress(Local(server.Port()));
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    // Drops the messages from starting the server, since the list compared below must hold the
    // registration event alone.
    TakeMessages();

    m_Master->RegisterHost(kType, "Arena", "bring friends");
    EXPECT_TRUE(m_Master->IsConnectingForRegistration());
    // The call above only begins the connection. An identifier of -1 means that the server has not
    // answered yet.
    ASSERT_TRUE(Until(server, [&] { return m_Master->GetHostIdentifier() != -1; }));
    EXPECT_TRUE(m_Log.Contains("Sent host registration to master server, registering a non-NAT assisted game as\n "
                               "\"Arena\", 1, 5, not password protected, \"bring friends\""));
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnMasterServerEvent", 3}}));
    // Later steps count these tags to see whether anything was sent: 1 after the registration, 2
    // after the update and 3 after the query.
    ASSERT_EQ(server.Tags(), (std::vector<Bytes>{{2, 0, 0}}));
    // A reference into the server's own tables, so the checks after the update and the disconnect
    // see the current rows without a new lookup.
    const DatabaseTable& table = server.Tables().at(kType);
    ASSERT_EQ(table.rows.size(), 1u);
    const std::vector<DatabaseCell>& cells = table.rows[0].cells;
    const std::vector<std::string> names = {"NAT", "Game name", "Connected players", "Player limit",
                                            "Password protected", "IP address", "Port", "Comment"};
    // The server's own four columns come first, so the host's columns start at index 4.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(table.columns[4 + i].name, names[i]);
    EXPECT_EQ(cells[4], Number(0));
    EXPECT_EQ(cells[5], Text("Arena"));
    EXPECT_EQ(cells[6], Number(1)) << "no players, plus the host";
    // The server was opened for 4 players, and the host itself takes the fifth place.
    EXPECT_EQ(cells[7], Number(5));
    EXPECT_EQ(cells[8], Number(0));
    EXPECT_EQ(cells[9], Raw(Slots({"192.168.1.20", "10.1.2.3"}))) << "loopback left out";
    EXPECT_EQ(cells[10], Number(m_Manager->GetLocalPort()));
    EXPECT_EQ(cells[11], Text("bring friends"));

    // A second registration within 2 s is ignored.
    m_Master->RegisterHost(kType, "Other", "");
    // s_Now has not moved since the first registration, so the second falls inside the 2 s.
    // Nothing is expected to arrive, so this pumps for a fixed span instead of waiting for a
    // condition.
    server.GetTestPeer().Pump([&] { m_Manager->UpdateNetworking(); }, 30);
    EXPECT_EQ(server.Tags().size(), 1u);

    // The periodic update sends a changed row under the identifier.
    m_Master->SetDedicatedServer(true);
    // Eleven seconds is just past the default update rate of 10.
    s_Now += 11;
    ASSERT_TRUE(Until(server, [&] { return server.Tags().size() == 2; }));
    EXPECT_TRUE(m_Log.Contains("Sent host update to master server with identifier 1"));
    server.GetTestPeer().Pump([&] { m_Manager->UpdateNetworking(); }, 30);
    ASSERT_EQ(table.rows.size(), 1u) << "the same row, updated";
    EXPECT_EQ(table.rows[0].cells[6], Number(0));
    // An unchanged row is not sent again.
    s_Now += 11;
    server.GetTestPeer().Pump([&] { m_Manager->UpdateNetworking(); m_Master->UpdateNetworking(); }, 30);
    EXPECT_EQ(server.Tags().size(), 2u);

    // The host list arrives on the query peer.
    m_Master->QueryHostList(kType);
    ASSERT_TRUE(Until(server, [&] { return !m_Master->GetHostList().empty(); }));
    EXPECT_EQ(server.Tags().size(), 3u);
    const HostData& host = m_Master->GetHostList()[0];
    EXPECT_EQ(host.gameType, kType);
    EXPECT_EQ(host.gameName, "Arena");
    EXPECT_EQ(host.IP, (std::vector<std::string>{"192.168.1.20", "10.1.2.3"}));
    EXPECT_EQ(host.port, m_Manager->GetLocalPort());
    EXPECT_EQ(host.guid, m_Manager->GetLocalGUID());
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnMasterServerEvent", 4}}));

    // Disconnecting removes the row.
    m_Manager->Disconnect(200);
    server.GetTestPeer().Pump({}, 50);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(m_Master->GetHostIdentifier(), -1);
    EXPECT_FALSE(m_Master->IsRegistered());
}

TEST_F(MasterServerTest, ShortGameNamesAreNotUpdatedPeriodically)
{
    for (const char* name : {"A", "AB"})
    {
        SCOPED_TRACE(name);
        TestMasterServer server;
        ASSERT_TRUE(server.Start());
        m_Master->SetMasterServerAddress(Local(server.Port()));
        ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
        s_Now += 10;
        m_Master->RegisterHost(kType, name, "");
        ASSERT_TRUE(Until(server, [&] { return m_Master->GetHostIdentifier() != -1; }));
        // Makes the row differ from the registered one. Without a change no update would be due
        // for either name, and the counts below would prove nothing.
        m_Master->SetDedicatedServer(true);
        s_Now += 11;
        server.GetTestPeer().Pump([&] { m_Manager->UpdateNetworking(); m_Master->UpdateNetworking(); }, 40);
        // A name of one letter stays at the single tag of its registration. Two letters are
        // already enough for the periodic update, which adds the second tag.
        EXPECT_EQ(server.Tags().size(), std::string(name).size() == 1 ? 1u : 2u);
        // Switched off again so that switching it on is a change in the next round too.
        m_Master->SetDedicatedServer(false);
        m_Manager->Disconnect(0);
    }
}

TEST_F(MasterServerTest, RegistrationRefusesMissingParts)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        const char* error;
        int32_t event;
    };
    // Each case lacks one thing and expects its own event number: 0 for the type, 1 for the name
    // and 2 for a server that is not running.
    const Case cases[] = {
        {"", "Arena", true, "Empty game type given during host registration, aborting", 0},
        {kType, "", true, "Empty game name given during host registration, aborting", 1},
        {kType, "Arena", false, "It's not possible to register a host until it is running.", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        m_Log.clear();
        // Brings the server into the state the case needs. It stays up for the first two cases,
        // and the last one shuts it down.
        if (c.running && !m_Manager->GetPeer().IsActive())
            ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
        if (!c.running)
            m_Manager->Disconnect(0);
        // Drops what starting or stopping the server has queued, so that the event of the refused
        // registration is compared alone.
        TakeMessages();
        m_Master->RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(m_Log.Contains(c.error, kConsoleError));
        EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnMasterServerEvent", c.event}}));
        EXPECT_FALSE(m_Master->IsRegistered());
    }
    m_Log.clear();
    m_Master->QueryHostList("");
    EXPECT_TRUE(m_Log.Contains("Empty game type given in QueryHostList(), aborting query.", kConsoleError));
}

TEST_F(MasterServerTest, HostListRowsAreCheckedCellByCell)
{
    DatabaseTable table = HostTable();
    table.rows.push_back(HostRowCells("One", Slots({"192.168.0.7"}), 4001, "11"));
    table.rows.push_back(HostRowCells("Two", Slots({"10.0.0.1", "10.0.0.2"}), 4002, "22"));
    table.rows.push_back(HostRowCells("Three", Slots({"10.0.0.3"}), 4003, "33"));
    // The comment is the one cell cleared in this test whose absence does not cost the host its
    // place in the list; it reads as empty text.
    table.rows[2].cells[11].present = false; // no comment
    FeedTable(table);
    ASSERT_EQ(m_Master->GetHostList().size(), 3u);
    // The middle row has two addresses, so it also shows that a 32-byte cell is split into two
    // entries.
    const HostData& two = m_Master->GetHostList()[1];
    EXPECT_EQ(two.useNat, 1);
    EXPECT_EQ(two.gameName, "Two");
    EXPECT_EQ(two.connectedPlayers, 3);
    EXPECT_EQ(two.playerLimit, 8);
    EXPECT_EQ(two.IP, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(two.port, 4002);
    EXPECT_TRUE(two.passwordProtected);
    EXPECT_EQ(two.comment, "co-op");
    EXPECT_EQ(two.guid, "22");
    EXPECT_EQ(m_Master->GetHostList()[2].comment, "");
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnMasterServerEvent", 4}}));

    // Rows that lack a needed cell are refused; a 20-byte address cell adds
    // the host without addresses; a slot without its NUL ends at 16 bytes.
    struct Case
    {
        const char* what;
        DatabaseRow row;
        size_t hosts;
        const char* error;
        std::vector<std::string> addresses;
    };
    // A port of 0 counts as missing, although the cell itself is present.
    DatabaseRow noPort = HostRowCells("X", Slots({"10.0.0.9"}), 0, "44");
    DatabaseRow noAddresses = HostRowCells("X", {}, 4000, "44");
    DatabaseRow noName = HostRowCells("X", Slots({"10.0.0.9"}), 4000, "44");
    noName.cells[5].present = false;
    DatabaseRow noGuid = HostRowCells("X", Slots({"10.0.0.9"}), 4000, "44");
    noGuid.cells[12].present = false;
    const Bytes full(16, '7');
    // Twenty bytes are one slot of 16 with 4 left over, so the cell can't be split and none of it
    // is used.
    const Case cases[] = {
        {"no port", noPort, 0, "Received malformed data in the host list from the master server\n", {}},
        {"no addresses", noAddresses, 0, "Received malformed data in the host list from the master server\n", {}},
        {"no name", noName, 0, "Received malformed data in the host list from the master server\n", {}},
        {"no GUID", noGuid, 0, "Received malformed data in the host list from the master server\n", {}},
        {"20 bytes", HostRowCells("X", Bytes(20, '1'), 4000, "44"), 1,
         "Malformed data inside IP information packet. Size was 20.000000", {}},
        {"no NUL", HostRowCells("X", full, 4000, "44"), 1, nullptr, {std::string(16, '7')}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Log.clear();
        DatabaseTable one = HostTable();
        one.rows.push_back(c.row);
        FeedTable(one);
        // Each reply replaces the list. The three hosts from the first table, or a host from the
        // case before, must not remain.
        ASSERT_EQ(m_Master->GetHostList().size(), c.hosts);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(m_Log.Contains(c.error, kConsoleError));
        }
        if (c.hosts == 1)
        {
            EXPECT_EQ(m_Master->GetHostList()[0].IP, c.addresses);
        }
        // The event goes out even if the only row was refused, so scripts learn that the query has
        // ended with an empty list.
        EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnMasterServerEvent", 4}}));
    }

    // An undecodable reply still empties the list and tells the scripts.
    FeedTable(table);
    ASSERT_EQ(m_Master->GetHostList().size(), 3u);
    TakeMessages();
    Feed(Bytes{78, 0, 3, 'a', 'b'});
    EXPECT_TRUE(m_Master->GetHostList().empty());
    EXPECT_EQ(TakeMessages(), (std::vector<NetMessage>{{"OnMasterServerEvent", 4}}));
}

TEST_F(MasterServerTest, MasterServerMessagesAreReadWithinThePacket)
{
    struct Case
    {
        Bytes packet;
        const char* text;
        int kind;
        std::vector<NetMessage> messages;
    };
    // The first byte is the message id. Ids 200 and 202 are followed by a four-byte number, high
    // byte first: 0, 0, 0, 42 is the identifier 42, and 0, 0, 1, 0 is a length of 256 with only
    // two letters behind it.
    const Case cases[] = {
        {{200, 0, 0, 0, 42}, "Received identifier 42 from master server", kConsoleLog, {{"OnMasterServerEvent", 3}}},
        {{200, 0}, "Malformed message 200 from", kConsoleError, {}},
        {{202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}, "Message from master server: hello", kConsoleLog, {}},
        // The length says more than the packet holds: the text ends with it.
        {{202, 0, 0, 1, 0, 'h', 'i'}, "Message from master server: hi", kConsoleLog, {}},
        {{79, 0, 0}, "Unkown game type", kConsoleError, {}},
        {{80, 0, 0}, "Incorrect master server password", kConsoleError, {}},
        {{15}, "Failed to connect to master server at", kConsoleError, {{"OnFailedToConnectToMasterServer", 15}}},
        {{16}, "Already connected to the master server", kConsoleError, {{"OnFailedToConnectToMasterServer", 16}}},
        {{22}, "Temporarily banned from the master server", kConsoleError, {{"OnFailedToConnectToMasterServer", 22}}},
        {{19}, "Disconnected from master server", kConsoleLog, {{"OnDisconnectedFromMasterServer", 19}}},
        {{20}, "Connection with master server lost", kConsoleError, {{"OnDisconnectedFromMasterServer", 20}}},
        {{150}, "Unknown message from master server (0.0.0.0:23466) 150", kConsoleError, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        m_Log.clear();
        Feed(c.packet);
        EXPECT_TRUE(m_Log.Contains(c.text, c.kind));
        EXPECT_EQ(TakeMessages(), c.messages);
    }
    // The identifier from the first case outlasts the later ones, including the malformed message
    // 200 and both disconnect messages.
    EXPECT_EQ(m_Master->GetHostIdentifier(), 42);
    // A text of length 0 must not log the prefix with nothing behind it.
    Feed(Bytes{202, 0, 0, 0, 0});
    EXPECT_FALSE(m_Log.Contains("Message from master server: \n"));
}

TEST_F(MasterServerTest, ARedirectSendsTheQueryToTheNewMasterServer)
{
    TestMasterServer first;
    TestMasterServer second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    m_Master->SetMasterServerAddress(Local(first.Port()));
    m_Master->QueryHostList(kType);
    // The first server has no table for this type, so this error shows that the query peer is
    // connected and has had its answer. The redirect below is sent over that connection.
    ASSERT_TRUE(Until(first, [&] { return m_Log.Contains("Unkown game type"); }));

    // The redirect comes from the master server the query peer talks to.
    const netkit::SystemAddress facilitator = Local(50123);
    netkit::BitStream redirect;
    // The order is fixed: the id, then the new master server, then the facilitator. Swapping the
    // two addresses would send the queries to the facilitator's port.
    redirect.WriteUInt8(kIdMasterServerRedirect);
    netkit::testing::WriteRelayAddress(redirect, Local(second.Port()));
    netkit::testing::WriteRelayAddress(redirect, facilitator);
    // The query peer's port is not chosen by the test, so it is asked from the peer.
    netkit::SystemAddress queryPeer = Local(m_Master->GetQueryPeer()->GetInternalAddress().port);
    ASSERT_TRUE(first.GetTestPeer().GetPeer().Send(redirect, netkit::kReliableOrdered, queryPeer));
    // QueryHostList is not called a second time, so this tag shows that the interface repeated the
    // query by itself.
    ASSERT_TRUE(Until(second, [&] { return second.Tags().size() == 1; }));
    EXPECT_EQ(m_Master->GetMasterServerAddress(), Local(second.Port()));
    EXPECT_EQ(m_Manager->GetFacilitatorAddress(), facilitator);
    EXPECT_TRUE(m_Log.Contains("Redirecting master server host list queries to 127.0.0.1:"));
    ASSERT_NE(second.GetTestPeer().Find(netkit::kIdDatabaseQuery), nullptr);
    const Bytes& query = second.GetTestPeer().Find(netkit::kIdDatabaseQuery)->data;
    netkit::BitStream read(query.data(), query.size());
    // The table name starts after the first four bytes of the query, so these are skipped before
    // decoding.
    read.IgnoreBits(32);
    std::string table;
    ASSERT_TRUE(netkit::DecodeString(table, read));
    EXPECT_EQ(table, kType) << "the same game type";
}

TEST_F(MasterServerTest, OnlyTheMasterServerSpeaksToTheQueryPeer)
{
    TestMasterServer server;
    ASSERT_TRUE(server.Start());
    m_Master->SetMasterServerAddress(Local(server.Port()));
    m_Master->QueryHostList(kType);
    // Waiting for the answer makes sure that the query peer is running before its port is read
    // below.
    ASSERT_TRUE(Until(server, [&] { return m_Log.Contains("Unkown game type"); }));
    // Another peer may connect to the query peer, but what it sends never
    // reaches the handler: a redirect from it changes nothing.
    TestPeer stranger;
    ASSERT_TRUE(stranger.Start());
    const uint16_t queryPort = m_Master->GetQueryPeer()->GetInternalAddress().port;
    ASSERT_TRUE(stranger.GetPeer().Connect("127.0.0.1", queryPort, ""));
    // The interface is updated during the wait because the query peer has to answer the stranger's
    // connection request.
    ASSERT_TRUE(stranger.WaitFor(netkit::kIdConnectionAccepted, [&] { m_Master->UpdateNetworking(); }));
    netkit::BitStream redirect;
    redirect.WriteUInt8(kIdMasterServerRedirect);
    // Both addresses name the stranger, so a redirect that was obeyed would show up in the address
    // check at the end.
    netkit::testing::WriteRelayAddress(redirect, PeerAddress(stranger));
    netkit::testing::WriteRelayAddress(redirect, PeerAddress(stranger));
    ASSERT_TRUE(stranger.GetPeer().Send(redirect, netkit::kReliableOrdered, Local(queryPort)));
    // Waiting for the log line proves that the packet arrived and was turned away; checking the
    // address alone could pass before it was even read.
    ASSERT_TRUE(Until(server, [&] { return m_Log.Contains("which is not the master server", kConsoleError); }));
    EXPECT_EQ(m_Master->GetMasterServerAddress(), Local(server.Port()));
}

TEST_F(MasterServerTest, QuittingResetsTheInterface)
{
    // The host list, identifier, update rate, dedicated flag and address are first moved off their
    // defaults, so that each reset can be seen.
    FeedTable([] {
        DatabaseTable t = HostTable();
        t.rows.push_back(HostRowCells("One", Slots({"10.0.0.1"}), 4001, "1"));
        return t;
    }());
    Feed(Bytes{200, 0, 0, 0, 7});
    m_Master->SetUpdateRate(3);
    m_Master->SetDedicatedServer(true);
    m_Master->SetMasterServerAddress(Local(9));
    m_Master->ShutdownNetworking();
    EXPECT_TRUE(m_Master->GetHostList().empty());
    EXPECT_EQ(m_Master->GetHostIdentifier(), -1);
    EXPECT_EQ(m_Master->GetUpdateRate(), 10);
    EXPECT_FALSE(m_Master->IsDedicatedServer());
    EXPECT_FALSE(m_Master->IsRegistered());
    // The reset address is 0 with the default port 23466, not the port 9 set above.
    EXPECT_EQ(m_Master->GetMasterServerAddress().binaryAddress, 0u);
    EXPECT_EQ(m_Master->GetMasterServerAddress().port, 23466);
    EXPECT_EQ(m_Master->GetGameType(), "");
}
