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

// "seed-<name>": the head bytes, then the record; and "seed-<name>-cut", the
// same without its last byte, so that the record ends inside itself.
inline bool WriteSeedAndCutCopy(const std::string& folder, const std::string& name, std::vector<uint8_t> head,
                                const std::vector<uint8_t>& record)
{
    head.insert(head.end(), record.begin(), record.end());
    if (!WriteCorpusFile(folder, ("seed-" + name).c_str(), head))
        return false;
    head.pop_back();
    return WriteCorpusFile(folder, ("seed-" + name + "-cut").c_str(), head);
}
