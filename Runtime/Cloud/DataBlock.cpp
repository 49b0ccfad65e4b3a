#include "Runtime/Cloud/DataBlock.h"

#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystemEntry.h"

#include <cinttypes>
#include <cstdio>

namespace KavelEngine::CloudWebService
{
namespace
{
std::atomic<uint16_t> g_BlockCounter{0};

// A header text above this is not one this system wrote.
constexpr uint64_t kMaxHeaderFileLength = 1024 * 1024;

bool PathExistsNow(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Exists();
}

// Opens for writing with truncation; the file is marked as excluded from
// device backups once it exists.
bool OpenForWriting(FileAccessor& file, const std::string& path)
{
    SetFileFlags(path.c_str(), 0x0A, 0x0A);
    if (!file.OpenPath(path.c_str(), kFilePermissionWrite))
        return false;
    SetFileFlags(path.c_str(), 0x0A, 0x0A);
    return true;
}
} // namespace

uint32_t CloudNowSeconds()
{
    const CloudPlatformFacts& facts = GetCloudPlatformFacts();
    return facts.wallClockSeconds ? static_cast<uint32_t>(facts.wallClockSeconds()) : 0;
}

void AppendJsonEscaped(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    for (const char c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20)
        {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
        else
            out += c;
    }
}

uint16_t DataBlock::GetNextCounter()
{
    return g_BlockCounter.load();
}

void DataBlock::SetNextCounter(uint16_t value)
{
    g_BlockCounter.store(value);
}

void DataBlock::Stamp()
{
    creationTime = CloudNowSeconds();
    counter = g_BlockCounter.fetch_add(1);
    id = static_cast<uint64_t>(creationTime) * 100000u + counter;
}

void DataBlock::AddEvent(SharedEventRecord* event)
{
    event->Retain();
    events.push_back(event);
    if ((event->priority & 1) != 0)
        ++immediateCount;
    if (id == 0)
        Stamp();
    dirty = true;
}

void DataBlock::RemoveFirstEvents(size_t count)
{
    count = std::min(count, events.size());
    for (size_t i = 0; i < count; ++i)
    {
        if ((events[i]->priority & 1) != 0 && immediateCount > 0)
            --immediateCount;
        events[i]->Release();
    }
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(count));
    dirty = true;
}

void DataBlock::ReleaseEvents()
{
    for (SharedEventRecord* event : events)
        event->Release();
    events.clear();
    immediateCount = 0;
}

void DataBlock::Reset()
{
    name.clear();
    headerText.clear();
    ReleaseEvents();
    inUse = false;
    dirty = false;
    held = false;
    timerArmed.store(0);
    timerExpired.store(0);
    id = 0;
    creationTime = 0;
    counter = 0;
    deleteDiagnostics = {};
}

std::string DataBlock::MakeName(uint64_t blockId, const std::string& header)
{
    uint64_t first = 0x12345678;
    uint64_t second = 0x12345678;
    SpookyHash128(header.data(), header.size(), &first, &second);
    char text[48];
    std::snprintf(text, sizeof(text), "%" PRIu64 ".%08x", blockId, static_cast<uint32_t>(first));
    return text;
}

std::string DataBlock::GetFolderPath(const std::string& blockName) const
{
    return JoinPath(folder, blockName);
}

bool DataBlock::Save()
{
    if (name.empty())
    {
        if (id == 0)
            Stamp();
        name = MakeName(id, headerText);
    }
    const std::string path = GetFolderPath(name);
    {
        // Only the block's own level: the archive folder must exist.
        FileSystemEntry entry(path.c_str());
        if (entry.Exists() ? !entry.IsDirectory() : !entry.CreateAsDirectory())
            return false;
    }
    bool eventsSaved = false;
    {
        std::string lines;
        for (const SharedEventRecord* event : events)
        {
            if (event->priority != 0)
            {
                char prefix[16];
                std::snprintf(prefix, sizeof(prefix), "(%u)", static_cast<uint32_t>(event->priority));
                lines += prefix;
            }
            lines += event->text;
            lines += '\n';
        }
        FileAccessor file;
        if (OpenForWriting(file, JoinPath(path, "e")))
        {
            uint64_t written = 0;
            eventsSaved = !events.empty() && file.Write(lines.size(), lines.data(), written) &&
                          written == lines.size();
            file.Close();
        }
    }
    bool headerSaved = false;
    {
        FileAccessor file;
        if (OpenForWriting(file, JoinPath(path, "s")))
        {
            uint64_t written = 0;
            headerSaved = headerText.empty() ||
                          (file.Write(headerText.size(), headerText.data(), written) && written == headerText.size());
            file.Close();
        }
    }
    if (!eventsSaved && !headerSaved)
        return false;
    dirty = false;
    return true;
}

SharedEventRecord* DataBlock::ParseEventLine(const char* line, size_t length)
{
    int32_t priority = 0;
    size_t textStart = 0;
    if (length > 2 && line[0] == '(')
    {
        size_t i = 1;
        uint64_t value = 0;
        while (i < length && line[i] >= '0' && line[i] <= '9' && value <= 0xFFFFFFFFull)
            value = value * 10 + static_cast<uint64_t>(line[i++] - '0');
        // "(%u)": digits that fit 32 bits, then the first ')'.
        if (i > 1 && i < length && line[i] == ')' && value <= 0xFFFFFFFFull)
        {
            priority = static_cast<int32_t>(static_cast<uint32_t>(value));
            textStart = i + 1;
        }
    }
    return SharedEventRecord::Create(std::string(line + textStart, length - textStart), priority);
}

bool DataBlock::ReadEvents(const std::string& path, char* buffer, size_t bufferSize)
{
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFilePermissionRead))
        return false;
    if (buffer == nullptr || bufferSize == 0)
        return false;
    ReleaseEvents();
    const uint64_t length = file.GetLength();
    if (length == 0)
        return false;
    std::string carry;
    uint64_t done = 0;
    while (done < length)
    {
        uint64_t got = 0;
        const uint64_t want = std::min<uint64_t>(bufferSize, length - done);
        if (!file.Read(want, buffer, got) || got == 0)
            return false;
        done += got;
        size_t start = 0;
        for (size_t i = 0; i < got; ++i)
        {
            if (buffer[i] != '\n')
                continue;
            const char* line = buffer + start;
            size_t lineLength = i - start;
            if (!carry.empty())
            {
                carry.append(line, lineLength);
                line = carry.data();
                lineLength = carry.size();
            }
            if (lineLength != 0)
            {
                SharedEventRecord* event = ParseEventLine(line, lineLength);
                events.push_back(event);
                if ((event->priority & 1) != 0)
                    ++immediateCount;
            }
            carry.clear();
            start = i + 1;
        }
        carry.append(buffer + start, static_cast<size_t>(got) - start);
    }
    // A last line without its newline was cut off while being written.
    return true;
}

bool DataBlock::Load(const std::string& blockName, char* buffer, size_t bufferSize)
{
    uint64_t parsed = 0;
    for (size_t i = 0; i < blockName.size() && blockName[i] >= '0' && blockName[i] <= '9'; ++i)
        parsed = parsed * 10 + static_cast<uint64_t>(blockName[i] - '0');
    id = parsed;
    creationTime = static_cast<uint32_t>(parsed / 100000u);
    counter = static_cast<uint16_t>(parsed % 100000u);
    name = blockName;
    const std::string path = GetFolderPath(blockName);
    const bool eventsRead = ReadEvents(JoinPath(path, "e"), buffer, bufferSize);
    bool headerRead = false;
    headerText.clear();
    {
        FileAccessor file;
        const std::string headerPath = JoinPath(path, "s");
        if (file.OpenPath(headerPath.c_str(), kFilePermissionRead))
        {
            const uint64_t length = file.GetLength();
            if (length > 0 && length <= kMaxHeaderFileLength)
            {
                headerText.resize(static_cast<size_t>(length));
                uint64_t got = 0;
                headerRead = file.Read(length, headerText.data(), got) && got > 0;
                headerText.resize(static_cast<size_t>(got));
            }
        }
    }
    if (!eventsRead && !headerRead)
        return false;
    dirty = false;
    return true;
}

bool DataBlock::IsMarkedDone(const std::string& blockName) const
{
    return FileExists(JoinPath(GetFolderPath(blockName), "d").c_str());
}

void DataBlock::MarkDone(const std::string& blockName) const
{
    FileAccessor file;
    if (OpenForWriting(file, JoinPath(GetFolderPath(blockName), "d")))
        file.Close();
}

bool DataBlock::DeleteFolder(const std::string& blockName)
{
    deleteDiagnostics = {};
    // A block that never got a name has no folder (and the archive folder
    // itself must never be taken for one).
    if (blockName.empty())
        return true;
    const std::string path = GetFolderPath(blockName);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        DeleteFileOrDirectory(path.c_str());
        if (!PathExistsNow(path))
            return true;
    }
    const struct
    {
        const char* file;
        uint8_t* result;
        uint8_t* locked;
    } files[] = {{"e", &deleteDiagnostics.eventsResult, &deleteDiagnostics.eventsLocked},
                 {"s", &deleteDiagnostics.headerResult, &deleteDiagnostics.headerLocked}};
    for (const auto& f : files)
    {
        const std::string filePath = JoinPath(path, f.file);
        if (!PathExistsNow(filePath) || DeleteFileOrDirectory(filePath.c_str()))
        {
            *f.result = 1;
            *f.locked = 0;
            continue;
        }
        *f.locked = IsFileLocked(filePath.c_str()) ? 1 : 0;
        WriteBytesToFile("\n", 1, filePath.c_str());
        *f.result = DeleteFileOrDirectory(filePath.c_str()) ? 1 : 0;
    }
    DeleteFileOrDirectory(path.c_str());
    return !PathExistsNow(path);
}

std::string BuildDeleteFailedBody(const DataBlock& block, const std::string& headerKey, const std::string& eventsKey)
{
    std::string body = "{";
    if (!block.headerText.empty())
        body += "\"" + headerKey + "\":" + block.headerText + ",";
    body += "\"" + eventsKey + "\":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"";
    // Paths are escaped: a quote or backslash in them must not break the record.
    AppendJsonEscaped(body, block.folder);
    body += "\",\"folder\":\"";
    AppendJsonEscaped(body, block.name);
    const DataBlockDeleteDiagnostics& d = block.deleteDiagnostics;
    body += "\",\"files\":[{\"name\":\"e\",\"result\":";
    body += d.eventsResult ? '1' : '0';
    body += ",\"locked\":";
    body += d.eventsLocked ? '1' : '0';
    body += "},{\"name\":\"s\",\"result\":";
    body += d.headerResult ? '1' : '0';
    body += ",\"locked\":";
    body += d.headerLocked ? '1' : '0';
    body += "}]}}]}";
    return body;
}
} // namespace KavelEngine::CloudWebService
