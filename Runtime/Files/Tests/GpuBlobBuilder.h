#pragma once

#include "Runtime/Files/GpuProgramParameterBlob.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes GPU program blobs in the stored layout: little-endian words, strings
// padded to 4.
class GpuBlobBuilder
{
public:
    GpuBlobBuilder& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    GpuBlobBuilder& String(const std::string& text)
    {
        Word(uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // name + w1..w6
    GpuBlobBuilder& Value(const std::string& name, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
                          uint32_t w6)
    {
        String(name);
        for (uint32_t w : {w1, w2, w3, w4, w5, w6})
            Word(w);
        return *this;
    }
    GpuBlobBuilder& Header(uint32_t type) { return Word(kGpuProgramBlobMagic).Word(type).Word(0).Word(0).Word(0); }

    std::vector<uint8_t> bytes;
};
