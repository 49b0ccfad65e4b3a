#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sys
{
// Whether the system has the data-asset class (from version 9.0).
bool HasDataAssetClass();

// Named data of the application's asset catalog: here the file
// "<main bundle>/AssetCatalog/<name>", kept open and read where asked.
class DataAsset
{
public:
    // Null when the catalog has no asset of that name. A name is one or more
    // '/'-separated parts, none empty, "." or "..": it never leaves the catalog.
    static std::unique_ptr<DataAsset> Named(const std::string& name);
    ~DataAsset();
    DataAsset(const DataAsset&) = delete;
    DataAsset& operator=(const DataAsset&) = delete;

    uint64_t Length() const { return m_Length; }
    // Copies bytes [position, position + count) into the buffer; the range
    // lies within the data. False when the file cannot be read.
    bool CopyBytes(uint64_t position, uint64_t count, void* buffer) const;

private:
    DataAsset() = default;
    int m_File = -1;
    uint64_t m_Length = 0;
};
} // namespace sys
