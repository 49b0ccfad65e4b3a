/*
 * Encodes and decodes typed table cells, whole query replies and the three requests a client can
 * send. A cell's value does not carry its type; the column's type goes ahead of it, and both sides
 * rely on that one. Requests are built in a local stream and leave through SendRequest. Replies
 * take another path: the plug-in does not consume them, and the owner hands their bytes to
 * ReadQueryReply.
 */
#include "Platform/NetworkingKit/DatabaseClient.h"

#include <cstring>

namespace netkit
{
// Only the member chosen by the type is compared, and two absent cells of the same type are equal
// whatever they hold. Numbers compare as doubles, so a NaN cell does not equal itself.
bool DatabaseCell::operator==(const DatabaseCell& other) const
{
    if (present != other.present || type != other.type)
        return false;
    if (!present)
        return true;
    switch (type)
    {
    case kCellNumber:
        return number == other.number;
    case kCellText:
        return text == other.text;
    default:
        return bytes == other.bytes;
    }
}

void WriteCellValue(BitStream& stream, const DatabaseCell& cell)
{
    switch (cell.type)
    {
    case kCellNumber:
    {
        // The double's bit pattern is sent as an integer, which fixes the byte order: 1.0 travels
        // as 3F F0 followed by six zero bytes.
        uint64_t bits;
        std::memcpy(&bits, &cell.number, sizeof bits);
        stream.WriteUInt64(bits);
        break;
    }
    case kCellText:
        EncodeString(cell.text, stream);
        break;
    default:
        stream.WriteUInt32(static_cast<uint32_t>(cell.bytes.size()));
        stream.WriteBytes(cell.bytes.data(), cell.bytes.size());
        break;
    }
}

// The type and the present flag are set before the value is read, so after a failure the cell may
// look present. Callers must go by the return value.
bool ReadCellValue(BitStream& stream, uint8_t type, DatabaseCell& cell)
{
    cell.type = type;
    cell.present = true;
    switch (type)
    {
    case kCellNumber:
    {
        uint64_t bits;
        if (!stream.ReadUInt64(bits))
            return false;
        std::memcpy(&cell.number, &bits, sizeof bits);
        return true;
    }
    case kCellText:
        return DecodeString(cell.text, stream);
    case kCellBytes:
    {
        uint32_t length;
        // The claimed length is checked against the bits left before the resize, so a short
        // message cannot cause a huge allocation. Widening to size_t first matters where it has 64
        // bits: a length of 0x20000000 times 8 would wrap to 0 in 32.
        if (!stream.ReadUInt32(length) || size_t(length) * 8 > stream.GetNumberOfUnreadBits())
            return false;
        cell.bytes.resize(length);
        return stream.ReadBytes(cell.bytes.data(), length);
    }
    default:
        return false;
    }
}

void WriteQueryReply(BitStream& stream, const DatabaseTable& table)
{
    stream.WriteUInt8(kIdDatabaseQueryReply);
    EncodeString(table.name, stream);
    stream.WriteUInt16(static_cast<uint16_t>(table.columns.size()));
    for (const DatabaseColumn& column : table.columns)
    {
        EncodeString(column.name, stream);
        stream.WriteUInt8(column.type);
    }
    stream.WriteUInt32(static_cast<uint32_t>(table.rows.size()));
    for (const DatabaseRow& row : table.rows)
    {
        stream.WriteUInt32(row.rowId);
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            // A row may have fewer cells than there are columns; the missing ones are sent as
            // absent. Cells beyond the last column are not sent.
            const bool present = i < row.cells.size() && row.cells[i].present;
            stream.WriteBit(present);
            if (present)
            {
                // Works on a copy so that the column's type can replace the cell's own. The reader
                // decodes by the column type, and the two must match.
                DatabaseCell cell = row.cells[i];
                cell.type = table.columns[i].type;
                WriteCellValue(stream, cell);
            }
        }
    }
}

bool ReadQueryReply(const uint8_t* data, size_t length, DatabaseTable& table)
{
    // Starts from an empty table so that nothing from an earlier reply survives, even when this
    // one fails.
    table = DatabaseTable();
    BitStream stream(data, length);
    uint8_t id;
    uint16_t columnCount;
    if (!stream.ReadUInt8(id) || id != kIdDatabaseQueryReply || !DecodeString(table.name, stream) ||
        !stream.ReadUInt16(columnCount))
        return false;
    // Every column takes at least a 16-bit name length and its type byte.
    if (size_t(columnCount) * 24 > stream.GetNumberOfUnreadBits())
        return false;
    table.columns.resize(columnCount);
    // Column types are checked here once, so the cells below are read only with a type that
    // ReadCellValue knows.
    for (DatabaseColumn& column : table.columns)
        if (!DecodeString(column.name, stream) || !stream.ReadUInt8(column.type) || column.type > kCellBytes)
            return false;
    uint32_t rowCount;
    if (!stream.ReadUInt32(rowCount))
        return false;
    // Every row takes its id and one presence bit per column.
    if (size_t(rowCount) * (32 + size_t(columnCount)) > stream.GetNumberOfUnreadBits())
        return false;
    // The check above bounds this resize: with 3 columns a row takes at least 32 + 3 = 35 bits, so
    // 100 rows are accepted only if 3500 bits are left.
    table.rows.resize(rowCount);
    for (DatabaseRow& row : table.rows)
    {
        if (!stream.ReadUInt32(row.rowId))
            return false;
        row.cells.resize(columnCount);
        for (size_t i = 0; i < columnCount; ++i)
        {
            bool present;
            if (!stream.ReadBit(present))
                return false;
            // Set for absent cells too, because the equality operator compares types before it
            // looks at presence.
            row.cells[i].type = table.columns[i].type;
            if (present && !ReadCellValue(stream, table.columns[i].type, row.cells[i]))
                return false;
        }
    }
    // Presence bits can make a reply end inside a byte, so padding may follow the last row.
    // Leftover bits are not treated as an error.
    return true;
}

// A plug-in that is not attached has no peer, and the request then fails without being sent.
bool DatabaseClient::SendRequest(const BitStream& request, const SystemAddress& server)
{
    return GetPeer() != nullptr && GetPeer()->Send(request, kReliableOrdered, server);
}

bool DatabaseClient::UpdateRow(const SystemAddress& server, const std::string& table, const std::string& password,
                               uint8_t mode, bool hasRowId, uint32_t rowId,
                               const std::vector<DatabaseUpdateCell>& cells)
{
    BitStream request;
    request.WriteUInt8(kIdDatabaseUpdateRow);
    request.WriteBytes(m_Tag.data(), m_Tag.size());
    EncodeString(table, request);
    EncodeString(password, request);
    request.WriteUInt8(mode);
    request.WriteBit(hasRowId);
    // The bit just written tells the server whether these 32 bits follow. It also means that
    // everything after it no longer starts on a byte boundary.
    if (hasRowId)
        request.WriteUInt32(rowId);
    request.WriteUInt8(static_cast<uint8_t>(cells.size()));
    for (const DatabaseUpdateCell& cell : cells)
    {
        EncodeString(cell.column.name, request);
        request.WriteUInt8(cell.column.type);
        DatabaseCell value = cell.value;
        // The value must be encoded by the type just written for its column, whatever type the
        // caller left in the cell.
        value.type = cell.column.type;
        WriteCellValue(request, value);
    }
    return SendRequest(request, server);
}

// This request carries no request tag, unlike the update and the query; the table name follows the
// id directly.
bool DatabaseClient::RemoveRow(const SystemAddress& server, const std::string& table, const std::string& password,
                               uint32_t rowId)
{
    BitStream request;
    request.WriteUInt8(kIdDatabaseRemoveRow);
    EncodeString(table, request);
    EncodeString(password, request);
    request.WriteUInt32(rowId);
    return SendRequest(request, server);
}

bool DatabaseClient::QueryTable(const SystemAddress& server, const std::string& table, const std::string& password)
{
    BitStream request;
    request.WriteUInt8(kIdDatabaseQuery);
    request.WriteBytes(m_Tag.data(), m_Tag.size());
    EncodeString(table, request);
    EncodeString(password, request);
    // With the column, filter and row id counts all zero, no lists follow, and the request asks
    // for the whole table.
    request.WriteUInt8(0);
    request.WriteUInt8(0);
    request.WriteUInt32(0);
    return SendRequest(request, server);
}
} // namespace netkit
