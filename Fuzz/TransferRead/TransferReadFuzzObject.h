/*
 * Defines a test object that nests a smaller struct, and packs a type tree and object bytes into
 * one fuzz input. Each struct lists its fields in a single Transfer template, so the readers and
 * the tree builder all follow the same order and names. Fill gives the object known values, which
 * the converting read also uses as its starting state. The packer and the fuzz target share the
 * mode bits and header size below, so a change to the layout has to be made on both sides.
 */
#pragma once

// The object the transfer-read fuzz target reads, and the layout of its
// inputs, shared with the test that makes the seed corpus.
//
// Input: one mode byte (bit 0 big-endian data, bit 1 file-local references),
// UInt16 node count, UInt16 string-buffer size (both little-endian), the
// stored tree's nodes as 24-byte records, its string buffer, then the
// object's bytes.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Its string and reference list vary in length, so the elements of an array of these have no
// common stored size.
struct FuzzInner
{
    static const char* GetTypeString() { return "FuzzInner"; }
    int32_t id = 0;
    std::string name;
    std::vector<PPtr<Object>> refs;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
        transfer.Transfer(refs, "refs");
    }
};

struct FuzzObject
{
    static const char* GetTypeString() { return "FuzzObject"; }
    int32_t a = 0;
    bool flag = false;
    uint8_t byte = 0;
    int16_t small = 0;
    int64_t big = 0;
    float real = 0;
    double precise = 0;
    std::string name;
    std::vector<int32_t> ints;
    std::vector<std::vector<int16_t>> nested;
    std::vector<std::string> strings;
    std::vector<FuzzInner> inners;
    std::map<std::string, int32_t> table;
    PPtr<Object> ref;
    Vector3f position{0, 0, 0};
    ColorRGBA32 color{0, 0, 0, 0};
    std::vector<uint8_t> blob;

    // The order of calls is the stored layout for the plain and swapped readers, which don't look
    // fields up in a stored tree. Moving a field changes what existing inputs mean.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(byte, "byte");
        // The int32 and the two single bytes before this end at offset 6, where the next field
        // would otherwise start.
        transfer.Align();
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(big, "big");
        transfer.Transfer(real, "real");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(name, "name");
        transfer.Transfer(ints, "ints");
        transfer.Transfer(nested, "nested");
        transfer.Transfer(strings, "strings");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(table, "table");
        transfer.Transfer(ref, "ref", 0x40);
        transfer.Transfer(position, "position");
        transfer.Transfer(color, "color");
        // When not reading, this is the count handed to the transfer; when reading, the stored
        // count replaces it.
        int32_t blobSize = static_cast<int32_t>(blob.size());
        transfer.TransferTypeless(&blobSize, "blob");
        // The resize must come before blob.data() is taken, because it can move the buffer the
        // bytes are read into. With five stored bytes, an empty blob grows to five first.
        if constexpr (TransferFunction::IsReading())
            blob.resize(static_cast<size_t>(blobSize));
        transfer.TransferTypelessData(blobSize, blob.data());
    }

    // The values include empty inner arrays and strings beside filled ones, and the bytes of big
    // all differ, so a wrong byte order shows.
    void Fill()
    {
        a = 0x1234;
        flag = true;
        byte = 7;
        small = -9;
        big = 0x123456789ABCDEFll;
        real = 2.5f;
        precise = -0.125;
        name = "fuzz";
        ints = {1, -2, 3};
        nested = {{}, {4}, {5, 6}};
        strings = {"a", "", "ccc"};
        inners = {FuzzInner{1, "one", {PPtr<Object>(-12)}}, FuzzInner{2, "", {}}};
        table = {{"k", 1}, {"l", 2}};
        ref = PPtr<Object>(-14);
        position = Vector3f(1, 2, 3);
        color = ColorRGBA32(1, 2, 3, 4);
        blob = {9, 8, 7, 6, 5};
    }
};

constexpr uint8_t kFuzzModeBigEndian = 0x1;
constexpr uint8_t kFuzzModeFileLocalReferences = 0x2;
// One mode byte plus two 16-bit counts.
constexpr size_t kFuzzHeaderSize = 5;

// An input from a stored tree and object bytes.
inline std::vector<uint8_t> MakeTransferReadFuzzInput(uint8_t mode, const TypeTree& tree,
                                                      const std::vector<uint8_t>& objectBytes)
{
    std::vector<uint8_t> input;
    // Node count and string size must each fit in 16 bits. A count of 300, 0x012C, is stored as
    // 0x2C, 0x01.
    const uint16_t nodes = static_cast<uint16_t>(tree.GetNodeCount());
    const uint16_t strings = static_cast<uint16_t>(tree.StringBuffer().size());
    input.push_back(mode);
    input.push_back(static_cast<uint8_t>(nodes));
    input.push_back(static_cast<uint8_t>(nodes >> 8));
    input.push_back(static_cast<uint8_t>(strings));
    input.push_back(static_cast<uint8_t>(strings >> 8));
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(tree.Nodes().data());
    // Nodes are copied as they lie in memory, whatever the mode says, and the target copies them
    // back the same way. With 2 nodes and 10 string bytes the object starts at 5 + 48 + 10 = 63.
    input.insert(input.end(), raw, raw + nodes * sizeof(TypeTreeNode));
    input.insert(input.end(), tree.StringBuffer().begin(), tree.StringBuffer().end());
    input.insert(input.end(), objectBytes.begin(), objectBytes.end());
    return input;
}
