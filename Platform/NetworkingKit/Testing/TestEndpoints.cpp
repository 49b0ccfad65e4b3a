#include "Platform/NetworkingKit/Testing/TestEndpoints.h"

#include "Platform/NetworkingKit/NatPunchthroughClient.h"

#include <algorithm>

namespace netkit::testing
{
void WriteRelayAddress(BitStream& stream, const SystemAddress& address)
{
    stream.WriteUInt32(~address.binaryAddress);
    stream.WriteUInt16(address.port);
}

bool ReadRelayAddress(BitStream& stream, SystemAddress& address)
{
    uint32_t complemented;
    if (!stream.ReadUInt32(complemented) || !stream.ReadUInt16(address.port))
        return false;
    address.binaryAddress = ~complemented;
    return true;
}

namespace
{
DatabaseCell Number(double value)
{
    DatabaseCell cell;
    cell.present = true;
    cell.type = kCellNumber;
    cell.number = value;
    return cell;
}
} // namespace

TestMasterServer::TestMasterServer(size_t tagLength) : m_TagLength(tagLength)
{
    m_Peer.SetHandler([this](const Packet& packet) { return Handle(packet); });
}

void TestMasterServer::SendTableAnswer(uint8_t id, const std::string& table, const SystemAddress& to)
{
    BitStream answer;
    answer.WriteUInt8(id);
    EncodeString(table, answer);
    m_Peer.GetPeer().Send(answer, kReliableOrdered, to);
}

bool TestMasterServer::Handle(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    uint8_t id = 0;
    stream.ReadUInt8(id);
    std::string table;
    std::string password;
    if (id == kIdDatabaseUpdateRow || id == kIdDatabaseQuery)
    {
        Bytes tag(m_TagLength);
        if (!stream.ReadBytes(tag.data(), tag.size()))
            return false;
        m_Tags.push_back(tag);
    }
    if (id < kIdDatabaseUpdateRow || id > kIdDatabaseQuery || !DecodeString(table, stream) ||
        !DecodeString(password, stream))
        return false;
    if (password != m_Password)
    {
        SendTableAnswer(kIdDatabaseIncorrectPassword, table, packet.systemAddress);
        return false;
    }
    if (id == kIdDatabaseUpdateRow)
    {
        stream.SetReadOffset(0);
        HandleUpdate(packet, stream);
        return false;
    }
    auto found = m_Tables.find(table);
    if (id == kIdDatabaseRemoveRow)
    {
        uint32_t rowId;
        if (found != m_Tables.end() && stream.ReadUInt32(rowId))
        {
            auto& rows = found->second.rows;
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](const DatabaseRow& row) {
                                          return row.rowId == rowId && row.cells[3].number == packet.systemAddress.port;
                                      }),
                       rows.end());
        }
        return false;
    }
    if (found == m_Tables.end())
    {
        SendTableAnswer(kIdDatabaseUnknownTable, table, packet.systemAddress);
        return false;
    }
    BitStream reply;
    WriteQueryReply(reply, found->second);
    m_Peer.GetPeer().Send(reply, kReliableOrdered, packet.systemAddress);
    return false;
}

void TestMasterServer::HandleUpdate(const Packet& packet, BitStream& stream)
{
    std::string name;
    std::string password;
    uint8_t mode;
    bool hasRowId;
    uint32_t rowId = 0;
    uint8_t count;
    stream.IgnoreBits(8 + 8 * m_TagLength);
    if (!DecodeString(name, stream) || !DecodeString(password, stream) || !stream.ReadUInt8(mode) ||
        !stream.ReadBit(hasRowId) || (hasRowId && !stream.ReadUInt32(rowId)) || !stream.ReadUInt8(count))
        return;
    std::vector<DatabaseUpdateCell> cells(count);
    for (DatabaseUpdateCell& cell : cells)
        if (!DecodeString(cell.column.name, stream) || !stream.ReadUInt8(cell.column.type) ||
            !ReadCellValue(stream, cell.column.type, cell.value))
            return;
    DatabaseTable& table = m_Tables[name];
    if (table.columns.empty())
    {
        table.name = name;
        table.columns = {{"Row id", kCellNumber}, {"System address", kCellBytes}, {"Updates", kCellNumber},
                         {"Port", kCellNumber}};
        for (const DatabaseUpdateCell& cell : cells)
            table.columns.push_back(cell.column);
        table.columns.push_back({"GUID", kCellText});
    }
    DatabaseRow* row = nullptr;
    for (DatabaseRow& candidate : table.rows)
        if (hasRowId && candidate.rowId == rowId && candidate.cells[3].number == packet.systemAddress.port)
            row = &candidate;
    const bool added = row == nullptr;
    if (added)
    {
        table.rows.push_back(DatabaseRow());
        row = &table.rows.back();
        row->rowId = m_NextRowId++;
        row->cells.resize(table.columns.size());
        row->cells[0] = Number(row->rowId);
        row->cells[1].present = true;
        row->cells[1].type = kCellBytes;
        row->cells[1].bytes = {uint8_t(packet.systemAddress.binaryAddress >> 24),
                               uint8_t(packet.systemAddress.binaryAddress >> 16),
                               uint8_t(packet.systemAddress.binaryAddress >> 8),
                               uint8_t(packet.systemAddress.binaryAddress)};
        row->cells[3] = Number(packet.systemAddress.port);
        DatabaseCell& guid = row->cells.back();
        guid.present = true;
        guid.type = kCellText;
        guid.text = GuidToText(packet.guid);
    }
    row->cells[2] = Number(row->cells[2].number + 1);
    for (const DatabaseUpdateCell& cell : cells)
        for (size_t i = 4; i + 1 < table.columns.size(); ++i)
            if (table.columns[i].name == cell.column.name && table.columns[i].type == cell.column.type)
                row->cells[i] = cell.value;
    if (added)
    {
        BitStream identifier;
        identifier.WriteUInt8(200);
        identifier.WriteUInt32(row->rowId);
        m_Peer.GetPeer().Send(identifier, kReliableOrdered, packet.systemAddress);
    }
}

TestFacilitator::TestFacilitator()
{
    m_Peer.SetHandler([this](const Packet& packet) { return Handle(packet); });
}

bool TestFacilitator::Handle(const Packet& packet)
{
    const uint8_t id = packet.data[0];
    if (id == kIdNewIncomingConnection)
        m_Connected[packet.guid] = packet.systemAddress;
    else if (id == kIdDisconnectionNotification || id == kIdConnectionLost)
        m_Connected.erase(packet.guid);
    if (id != kIdNatOpenPath)
        return false;
    BitStream stream(packet.data, packet.length);
    uint64_t target;
    if (!stream.IgnoreBits(8) || !stream.ReadUInt64(target))
        return false;
    auto found = m_Connected.find(target);
    if (found == m_Connected.end())
    {
        BitStream answer;
        answer.WriteUInt8(kIdNatTargetNotConnected);
        answer.WriteUInt64(target);
        m_Peer.GetPeer().Send(answer, kReliableOrdered, packet.systemAddress);
        return false;
    }
    auto introduce = [this](const SystemAddress& to, uint64_t guid, const SystemAddress& at, bool asked) {
        BitStream message;
        message.WriteUInt8(kIdNatConnectAt);
        message.WriteUInt64(guid);
        message.WriteUInt32(at.binaryAddress);
        message.WriteUInt16(at.port);
        message.WriteUInt8(asked ? 1 : 0);
        m_Peer.GetPeer().Send(message, kReliableOrdered, to);
    };
    introduce(packet.systemAddress, target, found->second, true);
    introduce(found->second, packet.guid, packet.systemAddress, false);
    return false;
}

TestRelayProxy::TestRelayProxy(uint16_t relayPort) : m_RelayPort(relayPort)
{
    m_Peer.SetHandler([this](const Packet& packet) { return Handle(packet); });
}

void TestRelayProxy::Relay(const SystemAddress& client, const uint8_t* message, size_t length)
{
    auto server = m_ServerOfClient.find({client.binaryAddress, client.port});
    if (server == m_ServerOfClient.end())
        return;
    BitStream relayed;
    relayed.WriteUInt8(135);
    WriteRelayAddress(relayed, client);
    relayed.WriteBytes(message, length);
    m_Peer.GetPeer().Send(relayed, kReliableOrdered, server->second);
}

bool TestRelayProxy::Handle(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    uint8_t id;
    stream.ReadUInt8(id);
    switch (id)
    {
    case 132:
    {
        int32_t version;
        SystemAddress server;
        if (!stream.ReadInt32(version) || !ReadRelayAddress(stream, server))
            return false;
        // The server is reached where the proxy sees it: on this host.
        server.binaryAddress = packet.systemAddress.binaryAddress;
        m_ServerOfClient[{packet.systemAddress.binaryAddress, packet.systemAddress.port}] = server;
        const uint8_t init[5] = {131, 0, 0, 0, 1};
        Relay(packet.systemAddress, init, sizeof init);
        return false;
    }
    case 133:
        Relay(packet.systemAddress, packet.data + 1, packet.length - 1);
        return false;
    case 134:
    {
        SystemAddress client;
        if (!ReadRelayAddress(stream, client))
            return false;
        m_Peer.GetPeer().Send(packet.data + 7, packet.length - 7, kReliableOrdered, client);
        return false;
    }
    case 136:
    {
        BitStream answer;
        answer.WriteUInt8(136);
        answer.WriteInt32(1);
        answer.WriteUInt16(m_RelayPort);
        m_Peer.GetPeer().Send(answer, kReliableOrdered, packet.systemAddress);
        return false;
    }
    default:
        return false;
    }
}
TestConnectionTester::TestConnectionTester(int32_t natKind) : m_NATKind(natKind)
{
    m_Peer.SetHandler([this](const Packet& packet) { return Handle(packet); });
}

Bytes TestConnectionTester::Answer(int32_t natKind)
{
    if (natKind == kReachability)
        return Bytes{254};
    return Bytes{108, static_cast<uint8_t>(natKind)};
}

bool TestConnectionTester::Handle(const Packet& packet)
{
    // The request is kept in Received() for the test to check.
    if (packet.length > 0 && packet.data[0] == 253)
        m_Peer.SendBytes(Answer(m_NATKind), packet.systemAddress);
    return false;
}
} // namespace netkit::testing
