#pragma once

// The lightweight database plug-in: a remote server keeps tables of rows of
// typed cells; the client sends update, remove and query requests, and the
// owner reads the replies with ReadQueryReply.
//
// Formats (numbers big-endian, texts in the string encoding):
// - A cell value by its type: 0 number (a 64-bit IEEE double), 1 text,
//   2 bytes (uint32 length, then the bytes).
// - 75 update row: the request tag, table, password, uint8 mode (1 updates
//   the row or adds it), a bit set when a uint32 row id follows, uint8 cell
//   count, then per cell its column name, uint8 type and value.
// - 76 remove row: table, password, uint32 row id.
// - 77 query table: the request tag, table, password, uint8 column count (0:
//   every column) and their names, uint8 filter count (sent as 0), uint32
//   row id count (0: every row) and the ids.
// - 78 query reply: table, uint16 column count, per column its name and
//   uint8 type, uint32 row count, per row a uint32 row id and per column a
//   presence bit, then the value when present.
// - 79 no such table, 80 wrong password: the table name.
// The request tag is bytes the owner chooses (a version), written right
// after the id; the server knows its length.

#include "Platform/NetworkingKit/Peer.h"

#include <string>
#include <vector>

namespace netkit
{
enum DatabaseMessageId : uint8_t
{
    kIdDatabaseUpdateRow = 75,
    kIdDatabaseRemoveRow = 76,
    kIdDatabaseQuery = 77,
    kIdDatabaseQueryReply = 78,
    kIdDatabaseUnknownTable = 79,
    kIdDatabaseIncorrectPassword = 80,
};

enum DatabaseCellType : uint8_t
{
    kCellNumber = 0,
    kCellText = 1,
    kCellBytes = 2,
};

struct DatabaseCell
{
    bool present = false;
    uint8_t type = kCellNumber;
    double number = 0.0;
    std::string text;
    std::vector<uint8_t> bytes;
    bool operator==(const DatabaseCell& other) const;
};

struct DatabaseColumn
{
    std::string name;
    uint8_t type = kCellNumber;
};

// A cell sent in an update, with its column.
struct DatabaseUpdateCell
{
    DatabaseColumn column;
    DatabaseCell value;
};

struct DatabaseRow
{
    uint32_t rowId = 0;
    std::vector<DatabaseCell> cells; // one per column
};

struct DatabaseTable
{
    std::string name;
    std::vector<DatabaseColumn> columns;
    std::vector<DatabaseRow> rows;
};

// A value by its type; false on a short stream or an unknown type.
void WriteCellValue(BitStream& stream, const DatabaseCell& cell);
bool ReadCellValue(BitStream& stream, uint8_t type, DatabaseCell& cell);
void WriteQueryReply(BitStream& stream, const DatabaseTable& table);
// Reads a whole 78 (id included); false, with the table partly read, on
// anything malformed.
bool ReadQueryReply(const uint8_t* data, size_t length, DatabaseTable& table);

class DatabaseClient : public PeerPlugin
{
public:
    void SetRequestTag(std::vector<uint8_t> tag) { m_Tag = std::move(tag); }
    const std::vector<uint8_t>& GetRequestTag() const { return m_Tag; }

    // Each is false when not attached or not sent.
    bool UpdateRow(const SystemAddress& server, const std::string& table, const std::string& password, uint8_t mode,
                   bool hasRowId, uint32_t rowId, const std::vector<DatabaseUpdateCell>& cells);
    bool RemoveRow(const SystemAddress& server, const std::string& table, const std::string& password,
                   uint32_t rowId);
    bool QueryTable(const SystemAddress& server, const std::string& table, const std::string& password);

    // Replies are the owner's to read.
    bool OnReceive(const Packet&) override { return false; }

private:
    bool SendRequest(const BitStream& request, const SystemAddress& server);

    std::vector<uint8_t> m_Tag;
};
} // namespace netkit
