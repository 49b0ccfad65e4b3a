#pragma once

// The corpus makers' one way of storing a seed: folder/name holds bytes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// False, with the path on stderr, when the file cannot be written whole.
inline bool WriteCorpusFile(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return written;
}
