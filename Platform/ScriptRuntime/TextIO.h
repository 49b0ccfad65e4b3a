#pragma once

#include "Platform/ScriptRuntime/IO.h"

#include <cstdint>

// Text encodings (System.Text.Encoding: ASCII, UTF-8 and ISO-8859-1, found
// by name), System.IO.MemoryStream and System.IO.StringReader.
namespace srt
{
struct Encoding : Object
{
    KV_CLASS(Encoding);
    int32_t _codePage; // 20127 ASCII, 65001 UTF-8, 28591 ISO-8859-1

    static constexpr int32_t kASCII = 20127;
    static constexpr int32_t kUTF8 = 65001;
    static constexpr int32_t kLatin1 = 28591;

    static Encoding* get_ASCII();
    static Encoding* get_UTF8();
    // The encoding of a name in any letter case ("us-ascii", "utf-8",
    // "iso-8859-1" and their common aliases); ArgumentException for others.
    static Encoding* GetEncoding(String* name);

    // ArgumentNullException for null. ASCII writes '?' for every unit above
    // 127, ISO-8859-1 for every unit above 255.
    Array<uint8_t>* GetBytes(String* s);
    // Bytes [index, index + count) as text: UTF-8 malformed parts become
    // U+FFFD, ASCII bytes above 127 become '?'.
    String* GetString(Array<uint8_t>* bytes, int32_t index, int32_t count);
    String* GetString(Array<uint8_t>* bytes);
    String* get_WebName();
    int32_t get_CodePage() { return _codePage; }
};

// A growable byte stream in memory.
struct MemoryStream : Stream
{
    KV_CLASS(MemoryStream);
    Array<uint8_t>* _buffer;
    int32_t _length;
    int32_t _position;

    void ctor() { ctor_capacity(0); }
    void ctor_capacity(int32_t capacity);

    int32_t Read_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    void Write_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    bool get_CanSeek_impl() { return true; }
    int64_t get_Length_impl() { return _length; }
    int64_t get_Position_impl() { return _position; }
    void set_Position_impl(int64_t value);
    int32_t get_Capacity() { return _buffer != nullptr ? static_cast<int32_t>(_buffer->Length()) : 0; }
    // The bytes written, in a new array of their length.
    Array<uint8_t>* ToArray();

    // Native form of Write for script-side C++.
    void WriteBytes(const uint8_t* data, int32_t count);
};

// Reads a string line by line: a line ends at "\n", "\r" or "\r\n".
struct StringReader : Object
{
    KV_CLASS(StringReader);
    String* _s;
    int32_t _pos;

    // ArgumentNullException for null.
    void ctor(String* s);
    // The next line without its end, or null after the last.
    String* ReadLine();
};

void RegisterTextIO(ImageBuilder& image);
} // namespace srt
