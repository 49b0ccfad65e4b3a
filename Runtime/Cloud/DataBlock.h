#pragma once

// A group of events under one common header, in memory and in its folder of
// the archive ("e" events, "s" header text, "d" posted marker).

#include "Runtime/Cloud/CloudEventRecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KavelEngine::CloudWebService
{
class DataProducer;

struct DataBlockDeleteDiagnostics
{
    uint8_t eventsResult = 0;
    uint8_t eventsLocked = 0;
    uint8_t headerResult = 0;
    uint8_t headerLocked = 0;
};

class DataBlock
{
public:
    DataBlock() = default;
    ~DataBlock() { ReleaseEvents(); }
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;

    // Takes a reference; stamps the block with its first event.
    void AddEvent(SharedEventRecord* event);
    // Releases the first count events (all when fewer); marks the block dirty.
    void RemoveFirstEvents(size_t count);
    void ReleaseEvents();
    // Clears name, header, events, flags and stamp; the slot is free again.
    void Reset();
    // Creation time and counter from the clock and the process-wide counter.
    void Stamp();
    // Slot index in the low 16 bits, creation time in the high 32.
    uint64_t GetKey() const { return (static_cast<uint64_t>(creationTime) << 32) | slotIndex; }

    bool Save();
    bool Load(const std::string& blockName, char* buffer, size_t bufferSize);
    bool IsMarkedDone(const std::string& blockName) const;
    void MarkDone(const std::string& blockName) const;
    // True when the folder is gone; keeps per-file diagnostics otherwise.
    bool DeleteFolder(const std::string& blockName);
    std::string GetFolderPath(const std::string& blockName) const;

    // "%llu.%08x" of the id and the header text's hash.
    static std::string MakeName(uint64_t id, const std::string& headerText);
    // Parses one "e" line ("(priority)text" or text) into a record.
    static SharedEventRecord* ParseEventLine(const char* line, size_t length);
    // The process-wide block counter (the next value to be used).
    static uint16_t GetNextCounter();
    static void SetNextCounter(uint16_t value);

    std::string folder;
    std::string name;
    DataProducer* owner = nullptr;
    std::string headerText;
    std::vector<SharedEventRecord*> events;
    uint32_t immediateCount = 0;
    bool inUse = false;
    bool dirty = false;
    bool held = false;
    // The main thread's timer check reads and sets these.
    std::atomic<uint8_t> timerArmed{0};
    std::atomic<uint8_t> timerExpired{0};
    uint64_t id = 0;
    uint16_t slotIndex = 0;
    uint32_t creationTime = 0;
    uint16_t counter = 0;
    DataBlockDeleteDiagnostics deleteDiagnostics;

private:
    bool ReadEvents(const std::string& path, char* buffer, size_t bufferSize);
};

// The body that reports a block folder that could not be deleted.
std::string BuildDeleteFailedBody(const DataBlock& block, const std::string& headerKey, const std::string& eventsKey);

// Seconds since 1970 from the cloud platform clock.
uint32_t CloudNowSeconds();
// Appends text as a JSON string body (without the quotes).
void AppendJsonEscaped(std::string& out, const std::string& text);
} // namespace KavelEngine::CloudWebService
