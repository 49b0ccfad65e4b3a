/*
 * Opens a catalog file by name and serves byte ranges of it. Named checks the name, opens the file
 * under the main bundle and hands the descriptor to a DataAsset, which reads through it in
 * CopyBytes and closes it on destruction. The length is taken once, at opening.
 */
#include "Platform/System/DataAsset.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/Device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys
{
namespace
{
bool IsCatalogName(const std::string& name)
{
    // An embedded NUL would cut the path short at c_str(), so the file opened would not be the one
    // named.
    if (name.empty() || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}
} // namespace

bool HasDataAssetClass()
{
    return CompareVersions(Device::Current().SystemVersion(), "9.0") >= 0;
}

std::unique_ptr<DataAsset> DataAsset::Named(const std::string& name)
{
    if (!IsCatalogName(name))
        return nullptr;
    const std::string path = Bundle::Main().Path() + "/AssetCatalog/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info{};
    // A directory also opens with O_RDONLY, so the type is checked on the descriptor.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<DataAsset> asset(new DataAsset);
    asset->m_File = fd;
    asset->m_Length = static_cast<uint64_t>(info.st_size);
    return asset;
}

bool DataAsset::CopyBytes(uint64_t position, uint64_t count, void* buffer) const
{
    auto* out = static_cast<char*>(buffer);
    while (count > 0)
    {
        const ssize_t n = ::pread(m_File, out, count, static_cast<off_t>(position));
        // pread may return fewer bytes than asked, hence the loop; 0 means the file ended early,
        // with the buffer perhaps partly filled.
        if (n <= 0)
            return false;
        out += n;
        position += static_cast<uint64_t>(n);
        count -= static_cast<uint64_t>(n);
    }
    return true;
}

DataAsset::~DataAsset()
{
    ::close(m_File);
}
} // namespace sys
