#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

// System.IO: file streams, binary readers and writers, a text writer and the
// static File, Path and Directory helpers. Numbers are little-endian, text is
// UTF-8 and a string carries its byte count as a 7-bit variable-length prefix.
namespace srt
{
SRT_EXCEPTION_CLASS(IOException, SystemException);
SRT_EXCEPTION_CLASS(FileNotFoundException, IOException);
SRT_EXCEPTION_CLASS(EndOfStreamException, IOException);

enum class FileMode : int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6,
};
enum class FileAccess : int32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};
// Recorded, not enforced: the platform has no mandatory file locks.
enum class FileShare : int32_t
{
    None = 0,
    Read = 1,
    Write = 2,
    ReadWrite = 3,
    Delete = 4,
    Inheritable = 16,
};

// System.IO.Stream: the abstract byte stream.
struct Stream : Object
{
    KV_CLASS(Stream);
    KV_VIRTUAL(int32_t, Read, (Array<uint8_t>* buffer, int32_t offset, int32_t count), (buffer, offset, count));
    KV_VIRTUAL(void, Write, (Array<uint8_t>* buffer, int32_t offset, int32_t count), (buffer, offset, count));
    KV_VIRTUAL(void, Flush, (), ());
    KV_VIRTUAL(bool, get_CanSeek, (), ());
    KV_VIRTUAL(int64_t, get_Length, (), ());
    KV_VIRTUAL(int64_t, get_Position, (), ());
    KV_VIRTUAL(void, set_Position, (int64_t value), (value));
    KV_VIRTUAL(void, Close, (), ());
    void Dispose() { Close(); }

    // The base raises NotSupportedException; Close and Flush do nothing.
    int32_t Read_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    void Write_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    void Flush_impl() {}
    bool get_CanSeek_impl() { return false; }
    int64_t get_Length_impl();
    int64_t get_Position_impl();
    void set_Position_impl(int64_t value);
    void Close_impl() {}
};

// System.IO.FileStream over a POSIX descriptor, with one buffer that holds
// either bytes read ahead or bytes not yet written.
struct FileStream : Stream
{
    KV_CLASS(FileStream);
    int32_t _handle; // descriptor + 1; 0 once closed (zeroed memory is closed)
    Array<uint8_t>* _buffer;
    int32_t _readPos; // read-ahead bytes are [_readPos, _readLen) of the buffer
    int32_t _readLen;
    int32_t _writeLen; // bytes of the buffer not yet written
    int32_t _mode;
    int32_t _access;
    int32_t _share;
    int64_t _filePos; // the descriptor's offset
    int64_t _length;  // the file's length as this stream has made it
    String* _name;

    static constexpr int32_t kDefaultBufferSize = 8192;

    void ctor(String* path, FileMode mode);
    void ctor_access(String* path, FileMode mode, FileAccess access);
    void ctor_share(String* path, FileMode mode, FileAccess access, FileShare share);
    void ctor_buffer(String* path, FileMode mode, FileAccess access, FileShare share, int32_t bufferSize);

    int32_t Read_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    void Write_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    void Flush_impl();
    bool get_CanSeek_impl() { return _handle != 0; }
    int64_t get_Length_impl();
    int64_t get_Position_impl();
    void set_Position_impl(int64_t value);
    void Close_impl();
    bool get_CanRead() { return _handle != 0 && (_access & 1) != 0; }
    bool get_CanWrite() { return _handle != 0 && (_access & 2) != 0; }
    String* get_Name() { return _name; }
    FileShare get_Share() { return static_cast<FileShare>(_share); }
    void Finalize_impl();

    // Native forms of Read and Write; the binary reader and writer use them.
    int32_t ReadBytes(uint8_t* out, int32_t count);
    void WriteBytes(const uint8_t* data, int32_t count);
    int32_t Descriptor() const { return _handle - 1; }
    void CheckOpen() const;
    void FlushWrite();
    void DropReadAhead();
};

// System.IO.BinaryWriter: little-endian numbers, UTF-8 strings.
struct BinaryWriter : Object
{
    KV_CLASS(BinaryWriter);
    Stream* _stream;
    Array<uint8_t>* _scratch; // the bytes of one value on their way to a stream that is no FileStream

    void ctor(Stream* output);
    Stream* get_BaseStream() { return _stream; }
    void Write(bool value);
    void Write(uint8_t value);
    void Write(int8_t value);
    void Write(int16_t value);
    void Write(uint16_t value);
    void Write(int32_t value);
    void Write(uint32_t value);
    void Write(int64_t value);
    void Write(uint64_t value);
    void Write(float value);
    void Write(double value);
    void Write(String* value);
    void Write(Array<uint8_t>* buffer);
    void Write7BitEncodedInt(int32_t value);
    void Flush();
    void Close();
    void Dispose() { Close(); }

    void Put(const void* data, int32_t count);
};

// System.IO.BinaryReader. Every read checks the bytes that remain first: a
// value that does not fit raises EndOfStreamException and leaves the position
// where it was, and no length taken from the stream allocates more than the
// stream still holds.
struct BinaryReader : Object
{
    KV_CLASS(BinaryReader);
    Stream* _stream;
    Array<uint8_t>* _scratch;

    void ctor(Stream* input);
    Stream* get_BaseStream() { return _stream; }
    bool ReadBoolean();
    uint8_t ReadByte();
    int8_t ReadSByte();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    uint64_t ReadUInt64();
    float ReadSingle();
    double ReadDouble();
    String* ReadString();
    Array<uint8_t>* ReadBytes(int32_t count);
    // Raises FormatException for a sixth prefix byte.
    int32_t Read7BitEncodedInt();
    void Close();
    void Dispose() { Close(); }

    template <class V> V Get()
    {
        V v;
        Take(&v, sizeof v);
        return v;
    }
    void Take(void* out, int32_t count);
    int32_t Fill(void* out, int32_t count); // up to count bytes; fewer at the end

    int64_t Remaining();
    uint32_t ReadPrefix();
};

// System.IO.StreamWriter: UTF-8 text without a byte order mark, "\n" lines.
struct StreamWriter : Object
{
    KV_CLASS(StreamWriter);
    Stream* _stream;

    void ctor_path(String* path);             // creates (replaces) the file
    void ctor_append(String* path, bool append);
    void ctor_stream(Stream* stream);
    void Write(String* value);
    void WriteLine(String* value);
    void WriteLine();
    void Flush();
    void Close();
    void Dispose() { Close(); }
};

struct File : Object
{
    KV_CLASS(File);
    static bool Exists(String* path);
    // Nothing happens for a missing file.
    static void Delete(String* path);
    // Raises IOException when the destination exists.
    static void Move(String* source, String* destination);
    // Replaces the destination in one step when overwrite is true: what a save
    // through a side file needs.
    static void Move(String* source, String* destination, bool overwrite);
};

struct Path : Object
{
    KV_CLASS(Path);
    static String* Combine(String* a, String* b);
    // Eight characters of a-z0-9, a dot, three more.
    static String* GetRandomFileName();
};

struct Directory : Object
{
    KV_CLASS(Directory);
    static bool Exists(String* path);
    // Makes the folder and every missing parent.
    static void CreateDirectory(String* path);
};

void RegisterIO(ImageBuilder& image);
} // namespace srt
