#include "Platform/ScriptRuntime/IO.h"

#include "Platform/Unicode/Utf.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

static_assert(std::endian::native == std::endian::little, "the binary encodings are little-endian as stored");

namespace srt
{
namespace
{
[[noreturn]] void RaiseIO(const char* name, const std::string& message)
{
    Raise("System.IO", name, message.c_str());
}

std::string ErrnoText(int error)
{
    char text[128];
    return strerror_r(error, text, sizeof text);
}

// A path argument as a file-system path; raises for null, empty or embedded NUL.
std::string PathOf(String* path, const char* paramName)
{
    if (path == nullptr)
        RaiseArgumentNull(paramName);
    if (path->length == 0)
        RaiseArgument("Empty path name is not legal.");
    std::string p = StringToUTF8(path);
    if (p.find('\0') != std::string::npos)
        RaiseArgument("Illegal characters in path.");
    return p;
}

[[noreturn]] void RaisePathError(int error, const std::string& path, bool mustExist)
{
    switch (error)
    {
    case ENOENT:
        if (mustExist)
            RaiseIO("FileNotFoundException", "Could not find file '" + path + "'.");
        RaiseIO("IOException", "Could not find a part of the path '" + path + "'.");
    case EEXIST:
        RaiseIO("IOException", "The file '" + path + "' already exists.");
    case EACCES:
    case EPERM:
    case EISDIR:
        RaiseIO("IOException", "Access to the path '" + path + "' is denied.");
    default:
        RaiseIO("IOException", path + ": " + ErrnoText(error));
    }
}

void CheckRange(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    if (buffer == nullptr)
        RaiseArgumentNull("buffer");
    if (offset < 0)
        RaiseArgumentOutOfRange("offset");
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    if (static_cast<int64_t>(offset) + count > buffer->Length())
        RaiseArgument("Offset and length were out of bounds for the array or count is greater than the number of "
                      "elements from index to the end of the source collection.");
}

[[noreturn]] void RaiseEndOfStream()
{
    RaiseIO("EndOfStreamException", "Unable to read beyond the end of the stream.");
}

FileStream* AsFileStream(Stream* s)
{
    return s->klass == ClassOf<FileStream>() ? static_cast<FileStream*>(s) : nullptr;
}

// Bytes into any stream; a FileStream takes them without a managed copy.
void StreamPut(Stream* stream, Array<uint8_t>*& scratch, const void* data, int32_t count)
{
    if (FileStream* fs = AsFileStream(stream))
    {
        fs->WriteBytes(static_cast<const uint8_t*>(data), count);
        return;
    }
    Array<uint8_t>* bytes = scratch;
    if (bytes == nullptr || bytes->Length() < count)
    {
        bytes = Array<uint8_t>::New(count);
        if (bytes == nullptr)
            throw std::bad_alloc();
        if (count <= 16)
            scratch = bytes;
    }
    std::memcpy(bytes->data(), data, static_cast<size_t>(count));
    stream->Write(bytes, 0, count);
}

// The UTF-8 form of a string, on the stack when it is short.
class Utf8Text
{
public:
    explicit Utf8Text(const String* s)
    {
        const size_t units = static_cast<size_t>(s->length);
        char* out = m_Small;
        if (units * 3 > sizeof m_Small)
        {
            m_Large.reset(new char[units * 3]);
            out = m_Large.get();
        }
        m_Size = unicode::Utf16ToUtf8(s->chars(), units, out);
        m_Data = out;
    }
    const char* data() const { return m_Data; }
    int32_t size() const { return static_cast<int32_t>(m_Size); }

private:
    char m_Small[768];
    std::unique_ptr<char[]> m_Large;
    const char* m_Data;
    size_t m_Size;
};

void WriteAll(int fd, const uint8_t* data, size_t count)
{
    while (count > 0)
    {
        ssize_t n = ::write(fd, data, count);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            RaiseIO("IOException", "Write failed: " + ErrnoText(errno));
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
}

ssize_t ReadSome(int fd, uint8_t* out, size_t count)
{
    for (;;)
    {
        ssize_t n = ::read(fd, out, count);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            RaiseIO("IOException", "Read failed: " + ErrnoText(errno));
    }
}
} // namespace

// ---- Stream ----------------------------------------------------------------------------------

int32_t Stream::Read_impl(Array<uint8_t>*, int32_t, int32_t)
{
    Raise("System", "NotSupportedException", "Stream does not support reading.");
}

void Stream::Write_impl(Array<uint8_t>*, int32_t, int32_t)
{
    Raise("System", "NotSupportedException", "Stream does not support writing.");
}

int64_t Stream::get_Length_impl()
{
    Raise("System", "NotSupportedException", "Stream does not support seeking.");
}

int64_t Stream::get_Position_impl()
{
    Raise("System", "NotSupportedException", "Stream does not support seeking.");
}

void Stream::set_Position_impl(int64_t)
{
    Raise("System", "NotSupportedException", "Stream does not support seeking.");
}

void Stream::RegisterClass(ClassBuilder<Stream>& c)
{
    c.flags(TypeAbstract | TypeSerializable);
    c.implements<IDisposable>();
    c.virtual_method<&Stream::Read_impl>("Read");
    c.virtual_method<&Stream::Write_impl>("Write");
    c.virtual_method<&Stream::Flush_impl>("Flush");
    c.virtual_method<&Stream::get_CanSeek_impl>("get_CanSeek");
    c.virtual_method<&Stream::get_Length_impl>("get_Length");
    c.virtual_method<&Stream::get_Position_impl>("get_Position");
    c.virtual_method<&Stream::set_Position_impl>("set_Position");
    c.virtual_method<&Stream::Close_impl>("Close");
    c.virtual_method<&Stream::Dispose>("Dispose");
}

// ---- FileStream ------------------------------------------------------------------------------

void FileStream::ctor(String* path, FileMode mode)
{
    ctor_buffer(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite, FileShare::Read,
                kDefaultBufferSize);
}

void FileStream::ctor_access(String* path, FileMode mode, FileAccess access)
{
    ctor_buffer(path, mode, access, FileShare::Read, kDefaultBufferSize);
}

void FileStream::ctor_share(String* path, FileMode mode, FileAccess access, FileShare share)
{
    ctor_buffer(path, mode, access, share, kDefaultBufferSize);
}

void FileStream::ctor_buffer(String* path, FileMode mode, FileAccess access, FileShare share, int32_t bufferSize)
{
    std::string p = PathOf(path, "path");
    const auto m = static_cast<int32_t>(mode);
    const auto a = static_cast<int32_t>(access);
    if (m < 1 || m > 6)
        RaiseArgumentOutOfRange("mode");
    if (a < 1 || a > 3)
        RaiseArgumentOutOfRange("access");
    if ((static_cast<int32_t>(share) & ~(3 | 4 | 16)) != 0)
        RaiseArgumentOutOfRange("share");
    if (bufferSize <= 0)
        RaiseArgumentOutOfRange("bufferSize");
    const bool writes = mode == FileMode::Create || mode == FileMode::CreateNew || mode == FileMode::Truncate ||
                        mode == FileMode::Append;
    if ((writes && access == FileAccess::Read) || (mode == FileMode::Append && access != FileAccess::Write))
        RaiseArgument("Combining the file mode with this file access is invalid.");

    // The buffer comes first so that a failed allocation leaks no descriptor.
    Array<uint8_t>* buffer = Array<uint8_t>::New(bufferSize);
    if (buffer == nullptr)
        throw std::bad_alloc();
    int flags = O_CLOEXEC | (access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR);
    switch (mode)
    {
    case FileMode::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case FileMode::Create:
        flags |= O_CREAT | O_TRUNC;
        break;
    case FileMode::OpenOrCreate:
        flags |= O_CREAT;
        break;
    case FileMode::Truncate:
        flags |= O_TRUNC;
        break;
    case FileMode::Append:
        flags |= O_CREAT | O_APPEND;
        break;
    case FileMode::Open:
        break;
    }
    int fd;
    do
        fd = ::open(p.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        RaisePathError(errno, p, mode == FileMode::Open || mode == FileMode::Truncate);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        RaisePathError(EACCES, p, false);
    }
    _buffer = buffer;
    _mode = m;
    _access = a;
    _share = static_cast<int32_t>(share);
    _name = path;
    _length = static_cast<int64_t>(st.st_size);
    _filePos = mode == FileMode::Append ? _length : 0;
    _readPos = _readLen = _writeLen = 0;
    _handle = fd + 1;
}

void FileStream::CheckOpen() const
{
    if (_handle == 0)
        Raise("System", "ObjectDisposedException", "Cannot access a closed file.");
}

void FileStream::FlushWrite()
{
    if (_writeLen == 0)
        return;
    const int32_t n = _writeLen;
    _writeLen = 0; // a failed write is not retried on every later call
    WriteAll(Descriptor(), _buffer->data(), static_cast<size_t>(n));
    _filePos += n;
    _length = std::max(_length, _filePos);
}

void FileStream::DropReadAhead()
{
    if (_readLen == 0)
        return;
    const int64_t position = _filePos - (_readLen - _readPos);
    _readPos = _readLen = 0;
    if (position != _filePos)
    {
        if (::lseek(Descriptor(), position, SEEK_SET) < 0)
            RaiseIO("IOException", "Seek failed: " + ErrnoText(errno));
        _filePos = position;
    }
}

int32_t FileStream::ReadBytes(uint8_t* out, int32_t count)
{
    CheckOpen();
    if ((_access & 1) == 0)
        Raise("System", "NotSupportedException", "Stream does not support reading.");
    FlushWrite();
    int32_t done = 0;
    const int32_t capacity = _buffer->Length();
    while (done < count)
    {
        const int32_t ahead = _readLen - _readPos;
        if (ahead > 0)
        {
            const int32_t n = std::min(ahead, count - done);
            std::memcpy(out + done, _buffer->data() + _readPos, static_cast<size_t>(n));
            _readPos += n;
            done += n;
            continue;
        }
        const int32_t want = count - done;
        if (want >= capacity)
        {
            const ssize_t n = ReadSome(Descriptor(), out + done, static_cast<size_t>(want));
            if (n == 0)
                break;
            _filePos += n;
            done += static_cast<int32_t>(n);
            continue;
        }
        const ssize_t n = ReadSome(Descriptor(), _buffer->data(), static_cast<size_t>(capacity));
        if (n == 0)
            break;
        _filePos += n;
        _readPos = 0;
        _readLen = static_cast<int32_t>(n);
    }
    return done;
}

void FileStream::WriteBytes(const uint8_t* data, int32_t count)
{
    if (_writeLen + count <= _buffer->Length() && _readLen == 0 && _handle != 0 && (_access & 2) != 0) [[likely]]
    {
        std::memcpy(_buffer->data() + _writeLen, data, static_cast<size_t>(count));
        _writeLen += count;
        return;
    }
    CheckOpen();
    if ((_access & 2) == 0)
        Raise("System", "NotSupportedException", "Stream does not support writing.");
    DropReadAhead();
    if (_writeLen + count > _buffer->Length())
        FlushWrite();
    if (count >= _buffer->Length())
    {
        WriteAll(Descriptor(), data, static_cast<size_t>(count));
        _filePos += count;
        _length = std::max(_length, _filePos);
        return;
    }
    std::memcpy(_buffer->data() + _writeLen, data, static_cast<size_t>(count));
    _writeLen += count;
}

int32_t FileStream::Read_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    return ReadBytes(buffer->data() + offset, count);
}

void FileStream::Write_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    WriteBytes(buffer->data() + offset, count);
}

void FileStream::Flush_impl()
{
    CheckOpen();
    FlushWrite();
}

int64_t FileStream::get_Length_impl()
{
    CheckOpen();
    return std::max(_length, _filePos + _writeLen);
}

int64_t FileStream::get_Position_impl()
{
    CheckOpen();
    return _writeLen > 0 ? _filePos + _writeLen : _filePos - (_readLen - _readPos);
}

void FileStream::set_Position_impl(int64_t value)
{
    CheckOpen();
    if (value < 0)
        RaiseArgumentOutOfRange("value");
    FlushWrite();
    const int64_t bufferStart = _filePos - _readLen;
    if (_readLen > 0 && value >= bufferStart && value <= _filePos)
    {
        _readPos = static_cast<int32_t>(value - bufferStart);
        return;
    }
    _readPos = _readLen = 0;
    if (::lseek(Descriptor(), value, SEEK_SET) < 0)
        RaiseIO("IOException", "Seek failed: " + ErrnoText(errno));
    _filePos = value;
}

void FileStream::Close_impl()
{
    if (_handle == 0)
        return;
    const int fd = Descriptor();
    _readPos = _readLen = 0;
    try
    {
        FlushWrite();
    }
    catch (...)
    {
        _handle = 0;
        ::close(fd);
        throw;
    }
    _handle = 0;
    if (::close(fd) != 0 && errno != EINTR)
        RaiseIO("IOException", "Close failed: " + ErrnoText(errno));
}

// An unclosed stream loses none of its buffered bytes to the collector.
void FileStream::Finalize_impl()
{
    try
    {
        Close_impl();
    }
    catch (...)
    {
        _handle = 0;
    }
}

void FileStream::RegisterClass(ClassBuilder<FileStream>& c)
{
    c.extends<Stream>();
    c.field<&FileStream::_handle>("_handle", Private);
    c.field<&FileStream::_buffer>("_buffer", Private);
    c.field<&FileStream::_readPos>("_readPos", Private);
    c.field<&FileStream::_readLen>("_readLen", Private);
    c.field<&FileStream::_writeLen>("_writeLen", Private);
    c.field<&FileStream::_mode>("_mode", Private);
    c.field<&FileStream::_access>("_access", Private);
    c.field<&FileStream::_share>("_share", Private);
    c.field<&FileStream::_filePos>("_filePos", Private);
    c.field<&FileStream::_length>("_length", Private);
    c.field<&FileStream::_name>("_name", Private);
    c.constant<int32_t>("DefaultBufferSize", kDefaultBufferSize, Private);
    c.constructor<&FileStream::ctor>();
    c.constructor<&FileStream::ctor_access>();
    c.constructor<&FileStream::ctor_share>();
    c.constructor<&FileStream::ctor_buffer>();
    c.virtual_method<&FileStream::Read_impl>("Read");
    c.virtual_method<&FileStream::Write_impl>("Write");
    c.virtual_method<&FileStream::Flush_impl>("Flush");
    c.virtual_method<&FileStream::get_CanSeek_impl>("get_CanSeek");
    c.virtual_method<&FileStream::get_Length_impl>("get_Length");
    c.virtual_method<&FileStream::get_Position_impl>("get_Position");
    c.virtual_method<&FileStream::set_Position_impl>("set_Position");
    c.virtual_method<&FileStream::Close_impl>("Close");
    c.method<&FileStream::get_CanRead>("get_CanRead");
    c.method<&FileStream::get_CanWrite>("get_CanWrite");
    c.method<&FileStream::get_Name>("get_Name");
    c.finalizer<&FileStream::Finalize_impl>();
}

// ---- BinaryWriter ------------------------------------------------------------------------------

void BinaryWriter::ctor(Stream* output)
{
    if (output == nullptr)
        RaiseArgumentNull("output");
    _stream = output;
}

void BinaryWriter::Put(const void* data, int32_t count)
{
    if (_stream == nullptr)
        Raise("System", "ObjectDisposedException", "Cannot write to a closed BinaryWriter.");
    StreamPut(_stream, _scratch, data, count);
}

void BinaryWriter::Write(bool value)
{
    const uint8_t b = value ? 1 : 0;
    Put(&b, 1);
}
void BinaryWriter::Write(uint8_t value)
{
    Put(&value, 1);
}
void BinaryWriter::Write(int8_t value)
{
    Put(&value, 1);
}
void BinaryWriter::Write(int16_t value)
{
    Put(&value, 2);
}
void BinaryWriter::Write(uint16_t value)
{
    Put(&value, 2);
}
void BinaryWriter::Write(int32_t value)
{
    Put(&value, 4);
}
void BinaryWriter::Write(uint32_t value)
{
    Put(&value, 4);
}
void BinaryWriter::Write(int64_t value)
{
    Put(&value, 8);
}
void BinaryWriter::Write(uint64_t value)
{
    Put(&value, 8);
}
void BinaryWriter::Write(float value)
{
    Put(&value, 4);
}
void BinaryWriter::Write(double value)
{
    Put(&value, 8);
}

void BinaryWriter::Write(String* value)
{
    if (value == nullptr)
        RaiseArgumentNull("value");
    Utf8Text text(value);
    Write7BitEncodedInt(text.size());
    Put(text.data(), text.size());
}

void BinaryWriter::Write(Array<uint8_t>* buffer)
{
    if (buffer == nullptr)
        RaiseArgumentNull("buffer");
    Put(buffer->data(), buffer->Length());
}

void BinaryWriter::Write7BitEncodedInt(int32_t value)
{
    uint8_t bytes[5];
    int32_t n = 0;
    auto v = static_cast<uint32_t>(value);
    for (; v >= 0x80; v >>= 7)
        bytes[n++] = static_cast<uint8_t>(v | 0x80);
    bytes[n++] = static_cast<uint8_t>(v);
    Put(bytes, n);
}

void BinaryWriter::Flush()
{
    if (_stream != nullptr)
        _stream->Flush();
}

void BinaryWriter::Close()
{
    if (_stream == nullptr)
        return;
    Stream* s = _stream;
    _stream = nullptr;
    s->Close();
}

#define SRT_OVERLOAD(Class, Ret, Name, ...) static_cast<Ret (Class::*)(__VA_ARGS__)>(&Class::Name)

void BinaryWriter::RegisterClass(ClassBuilder<BinaryWriter>& c)
{
    c.implements<IDisposable>();
    c.field<&BinaryWriter::_stream>("OutStream", Family);
    c.field<&BinaryWriter::_scratch>("_buffer", Private);
    c.constructor<&BinaryWriter::ctor>();
    c.method<&BinaryWriter::get_BaseStream>("get_BaseStream");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, bool)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, uint8_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, int8_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, int16_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, uint16_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, int32_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, uint32_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, int64_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, uint64_t)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, float)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, double)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, String*)>("Write");
    c.method<SRT_OVERLOAD(BinaryWriter, void, Write, Array<uint8_t>*)>("Write");
    c.method<&BinaryWriter::Write7BitEncodedInt>("Write7BitEncodedInt", Family);
    c.method<&BinaryWriter::Flush>("Flush");
    c.virtual_method<&BinaryWriter::Close>("Close");
    c.virtual_method<&BinaryWriter::Dispose>("Dispose");
}

// ---- BinaryReader --------------------------------------------------------------------------------

void BinaryReader::ctor(Stream* input)
{
    if (input == nullptr)
        RaiseArgumentNull("input");
    _stream = input;
}

int64_t BinaryReader::Remaining()
{
    if (FileStream* fs = AsFileStream(_stream))
        return fs->get_Length_impl() - fs->get_Position_impl();
    if (_stream->get_CanSeek())
        return _stream->get_Length() - _stream->get_Position();
    return std::numeric_limits<int64_t>::max();
}

int32_t BinaryReader::Fill(void* out, int32_t count)
{
    if (FileStream* fs = AsFileStream(_stream))
        return fs->ReadBytes(static_cast<uint8_t*>(out), count);
    if (_scratch == nullptr)
    {
        _scratch = Array<uint8_t>::New(16);
        if (_scratch == nullptr)
            throw std::bad_alloc();
    }
    int32_t done = 0;
    while (done < count)
    {
        const int32_t want = std::min(count - done, _scratch->Length());
        const int32_t n = _stream->Read(_scratch, 0, want);
        if (n <= 0)
            break;
        std::memcpy(static_cast<uint8_t*>(out) + done, _scratch->data(), static_cast<size_t>(n));
        done += n;
    }
    return done;
}

void BinaryReader::Take(void* out, int32_t count)
{
    if (_stream == nullptr)
        Raise("System", "ObjectDisposedException", "Cannot read from a closed file.");
    FileStream* fs = AsFileStream(_stream);
    if (fs != nullptr && fs->_readLen - fs->_readPos >= count) [[likely]]
    {
        std::memcpy(out, fs->_buffer->data() + fs->_readPos, static_cast<size_t>(count));
        fs->_readPos += count;
        return;
    }
    if (Remaining() < count || Fill(out, count) < count)
        RaiseEndOfStream();
}

bool BinaryReader::ReadBoolean()
{
    return Get<uint8_t>() != 0;
}
uint8_t BinaryReader::ReadByte()
{
    return Get<uint8_t>();
}
int8_t BinaryReader::ReadSByte()
{
    return Get<int8_t>();
}
int16_t BinaryReader::ReadInt16()
{
    return Get<int16_t>();
}
uint16_t BinaryReader::ReadUInt16()
{
    return Get<uint16_t>();
}
int32_t BinaryReader::ReadInt32()
{
    return Get<int32_t>();
}
uint32_t BinaryReader::ReadUInt32()
{
    return Get<uint32_t>();
}
int64_t BinaryReader::ReadInt64()
{
    return Get<int64_t>();
}
uint64_t BinaryReader::ReadUInt64()
{
    return Get<uint64_t>();
}
float BinaryReader::ReadSingle()
{
    return Get<float>();
}
double BinaryReader::ReadDouble()
{
    return Get<double>();
}

uint32_t BinaryReader::ReadPrefix()
{
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7)
    {
        const uint8_t b = Get<uint8_t>();
        if (shift == 28 && b > 0x0F)
            Raise("System", "FormatException", "Too many bytes in what should have been a 7 bit encoded Int32.");
        value |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return value;
    }
    Raise("System", "FormatException", "Too many bytes in what should have been a 7 bit encoded Int32.");
}

int32_t BinaryReader::Read7BitEncodedInt()
{
    return static_cast<int32_t>(ReadPrefix());
}

String* BinaryReader::ReadString()
{
    if (_stream == nullptr)
        Raise("System", "ObjectDisposedException", "Cannot read from a closed file.");
    FileStream* fs = AsFileStream(_stream);
    const bool seekable = fs != nullptr || _stream->get_CanSeek();
    const int64_t start = seekable ? _stream->get_Position() : 0;
    try
    {
        const uint32_t length = ReadPrefix();
        if (length == 0)
            return StringFromUTF16(nullptr, 0);
        // Checked before anything is allocated: the prefix is outside input.
        if (static_cast<int64_t>(length) > Remaining())
            RaiseEndOfStream();
        if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
            RaiseIO("IOException", "BinaryReader encountered an invalid string length of " + std::to_string(length) +
                                       " characters.");
        const auto n = static_cast<int32_t>(length);
        if (fs != nullptr && fs->_readLen - fs->_readPos >= n)
        {
            String* s = StringNewUTF16(reinterpret_cast<const char*>(fs->_buffer->data() + fs->_readPos),
                                       static_cast<size_t>(n));
            fs->_readPos += n;
            if (s == nullptr)
                throw std::bad_alloc();
            return s;
        }
        // Unknown remaining length (a stream that cannot seek): the bytes are
        // gathered as they arrive, so memory follows what the stream really holds.
        std::string bytes;
        char chunk[4096];
        for (int32_t left = n; left > 0;)
        {
            const int32_t got = Fill(chunk, std::min<int32_t>(left, sizeof chunk));
            if (got == 0)
                RaiseEndOfStream();
            bytes.append(chunk, static_cast<size_t>(got));
            left -= got;
        }
        String* s = StringNewUTF16(bytes.data(), bytes.size());
        if (s == nullptr)
            throw std::bad_alloc();
        return s;
    }
    catch (const ScriptException&)
    {
        if (seekable && _stream != nullptr)
            _stream->set_Position(start);
        throw;
    }
}

Array<uint8_t>* BinaryReader::ReadBytes(int32_t count)
{
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    if (_stream == nullptr)
        Raise("System", "ObjectDisposedException", "Cannot read from a closed file.");
    // The result is as long as what the stream holds, never longer.
    const int64_t remaining = Remaining();
    if (remaining != std::numeric_limits<int64_t>::max())
    {
        const auto n = static_cast<int32_t>(std::clamp<int64_t>(remaining, 0, count));
        auto* out = Array<uint8_t>::New(n);
        if (out == nullptr)
            throw std::bad_alloc();
        if (n > 0)
            Take(out->data(), n);
        return out;
    }
    // A stream of unknown length: gathered as the bytes arrive.
    std::string bytes;
    char chunk[4096];
    for (int32_t left = count; left > 0;)
    {
        const int32_t got = Fill(chunk, std::min<int32_t>(left, sizeof chunk));
        bytes.append(chunk, static_cast<size_t>(got));
        if (got == 0)
            break;
        left -= got;
    }
    auto* out = Array<uint8_t>::New(static_cast<intptr_t>(bytes.size()));
    if (out == nullptr)
        throw std::bad_alloc();
    std::memcpy(out->data(), bytes.data(), bytes.size());
    return out;
}

void BinaryReader::Close()
{
    if (_stream == nullptr)
        return;
    Stream* s = _stream;
    _stream = nullptr;
    s->Close();
}

void BinaryReader::RegisterClass(ClassBuilder<BinaryReader>& c)
{
    c.implements<IDisposable>();
    c.field<&BinaryReader::_stream>("m_stream", Private);
    c.field<&BinaryReader::_scratch>("m_buffer", Private);
    c.constructor<&BinaryReader::ctor>();
    c.method<&BinaryReader::get_BaseStream>("get_BaseStream");
    c.method<&BinaryReader::ReadBoolean>("ReadBoolean");
    c.method<&BinaryReader::ReadByte>("ReadByte");
    c.method<&BinaryReader::ReadSByte>("ReadSByte");
    c.method<&BinaryReader::ReadInt16>("ReadInt16");
    c.method<&BinaryReader::ReadUInt16>("ReadUInt16");
    c.method<&BinaryReader::ReadInt32>("ReadInt32");
    c.method<&BinaryReader::ReadUInt32>("ReadUInt32");
    c.method<&BinaryReader::ReadInt64>("ReadInt64");
    c.method<&BinaryReader::ReadUInt64>("ReadUInt64");
    c.method<&BinaryReader::ReadSingle>("ReadSingle");
    c.method<&BinaryReader::ReadDouble>("ReadDouble");
    c.method<&BinaryReader::ReadString>("ReadString");
    c.method<&BinaryReader::ReadBytes>("ReadBytes");
    c.method<&BinaryReader::Read7BitEncodedInt>("Read7BitEncodedInt", Family);
    c.virtual_method<&BinaryReader::Close>("Close");
    c.virtual_method<&BinaryReader::Dispose>("Dispose");
}

// ---- StreamWriter ----------------------------------------------------------------------------------

void StreamWriter::ctor_path(String* path)
{
    ctor_append(path, false);
}

void StreamWriter::ctor_append(String* path, bool append)
{
    auto* fs = static_cast<FileStream*>(ObjectNew(ClassOf<FileStream>()));
    if (fs == nullptr)
        throw std::bad_alloc();
    fs->ctor_buffer(path, append ? FileMode::Append : FileMode::Create, FileAccess::Write, FileShare::Read,
                    FileStream::kDefaultBufferSize);
    _stream = fs;
}

void StreamWriter::ctor_stream(Stream* stream)
{
    if (stream == nullptr)
        RaiseArgumentNull("stream");
    _stream = stream;
}

void StreamWriter::Write(String* value)
{
    if (_stream == nullptr)
        Raise("System", "ObjectDisposedException", "Cannot write to a closed TextWriter.");
    if (value == nullptr || value->length == 0)
        return;
    Utf8Text text(value);
    Array<uint8_t>* scratch = nullptr;
    StreamPut(_stream, scratch, text.data(), text.size());
}

void StreamWriter::WriteLine(String* value)
{
    Write(value);
    WriteLine();
}

void StreamWriter::WriteLine()
{
    if (_stream == nullptr)
        Raise("System", "ObjectDisposedException", "Cannot write to a closed TextWriter.");
    Array<uint8_t>* scratch = nullptr;
    StreamPut(_stream, scratch, "\n", 1);
}

void StreamWriter::Flush()
{
    if (_stream != nullptr)
        _stream->Flush();
}

void StreamWriter::Close()
{
    if (_stream == nullptr)
        return;
    Stream* s = _stream;
    _stream = nullptr;
    s->Close();
}

void StreamWriter::RegisterClass(ClassBuilder<StreamWriter>& c)
{
    c.implements<IDisposable>();
    c.field<&StreamWriter::_stream>("stream", Private);
    c.constructor<&StreamWriter::ctor_path>();
    c.constructor<&StreamWriter::ctor_append>();
    c.constructor<&StreamWriter::ctor_stream>();
    c.virtual_method<&StreamWriter::Write>("Write");
    c.virtual_method<SRT_OVERLOAD(StreamWriter, void, WriteLine, String*)>("WriteLine");
    c.virtual_method<SRT_OVERLOAD(StreamWriter, void, WriteLine)>("WriteLine");
    c.virtual_method<&StreamWriter::Flush>("Flush");
    c.virtual_method<&StreamWriter::Close>("Close");
    c.virtual_method<&StreamWriter::Dispose>("Dispose");
}

// ---- File, Path, Directory ------------------------------------------------------------------------

bool File::Exists(String* path)
{
    if (path == nullptr || path->length == 0)
        return false;
    std::string p = StringToUTF8(path);
    struct stat st;
    return p.find('\0') == std::string::npos && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void File::Delete(String* path)
{
    std::string p = PathOf(path, "path");
    struct stat st;
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RaisePathError(EACCES, p, false);
    if (::unlink(p.c_str()) != 0 && errno != ENOENT)
        RaisePathError(errno, p, false);
}

void File::Move(String* source, String* destination)
{
    Move(source, destination, false);
}

void File::Move(String* source, String* destination, bool overwrite)
{
    std::string from = PathOf(source, "sourceFileName");
    std::string to = PathOf(destination, "destFileName");
    if (!Exists(source))
        RaisePathError(ENOENT, from, true);
    int result;
    if (overwrite)
        result = ::rename(from.c_str(), to.c_str());
    else
    {
        result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system without the flag: the check and the rename are two steps.
            struct stat st;
            if (::lstat(to.c_str(), &st) == 0)
                errno = EEXIST;
            else
                result = ::rename(from.c_str(), to.c_str());
        }
    }
    if (result != 0)
    {
        const int error = errno;
        if (error == EEXIST)
            RaiseIO("IOException", "Cannot create a file when that file already exists.");
        RaisePathError(error, to, false);
    }
}

void File::RegisterClass(ClassBuilder<File>& c)
{
    c.flags(TypeAbstract | TypeSealed);
    c.method<&File::Exists>("Exists");
    c.method<&File::Delete>("Delete");
    c.method<static_cast<void (*)(String*, String*)>(&File::Move)>("Move");
    c.method<static_cast<void (*)(String*, String*, bool)>(&File::Move)>("Move");
}

String* Path::Combine(String* a, String* b)
{
    if (a == nullptr)
        RaiseArgumentNull("path1");
    if (b == nullptr)
        RaiseArgumentNull("path2");
    if (b->length == 0)
        return a;
    if (a->length == 0 || b->chars()[0] == u'/')
        return b;
    std::u16string text(a->chars(), static_cast<size_t>(a->length));
    if (text.back() != u'/')
        text += u'/';
    text.append(b->chars(), static_cast<size_t>(b->length));
    return StringFromUTF16(text.data(), text.size());
}

String* Path::GetRandomFileName()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    char16_t name[12];
    int filled = 0;
    while (filled < 11)
    {
        uint8_t bytes[32];
        if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        {
            std::random_device device;
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(device());
        }
        for (uint8_t b : bytes)
            if (b < 252 && filled < 11) // 252 = 7 x 36: every character equally likely
            {
                const int at = filled < 8 ? filled : filled + 1;
                name[at] = static_cast<char16_t>(kAlphabet[b % 36]);
                ++filled;
            }
    }
    name[8] = u'.';
    return StringFromUTF16(name, 12);
}

void Path::RegisterClass(ClassBuilder<Path>& c)
{
    c.flags(TypeAbstract | TypeSealed);
    c.method<&Path::Combine>("Combine");
    c.method<&Path::GetRandomFileName>("GetRandomFileName");
}

bool Directory::Exists(String* path)
{
    if (path == nullptr || path->length == 0)
        return false;
    std::string p = StringToUTF8(path);
    struct stat st;
    return p.find('\0') == std::string::npos && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Directory::CreateDirectory(String* path)
{
    std::string p = PathOf(path, "path");
    for (size_t end = p.find('/', 1);; end = p.find('/', end + 1))
    {
        const std::string part = p.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            RaisePathError(errno, part, false);
        if (end == std::string::npos)
            break;
    }
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        RaiseIO("IOException", "Cannot create '" + p + "' because a file with the same name already exists.");
}

void Directory::RegisterClass(ClassBuilder<Directory>& c)
{
    c.flags(TypeAbstract | TypeSealed);
    c.method<&Directory::Exists>("Exists");
    c.method<&Directory::CreateDirectory>("CreateDirectory");
}

#define SRT_IO_EXCEPTION_BODY(Name, Base)                                                                              \
    void Name::RegisterClass(ClassBuilder<Name>& c)                                                                    \
    {                                                                                                                  \
        c.extends<Base>();                                                                                             \
    }
SRT_IO_EXCEPTION_BODY(IOException, SystemException)
SRT_IO_EXCEPTION_BODY(FileNotFoundException, IOException)
SRT_IO_EXCEPTION_BODY(EndOfStreamException, IOException)

void RegisterIO(ImageBuilder& image)
{
    image.add<IOException>("System.IO", "IOException");
    image.add<FileNotFoundException>("System.IO", "FileNotFoundException");
    image.add<EndOfStreamException>("System.IO", "EndOfStreamException");
    image.add_enum<FileMode>("System.IO", "FileMode",
                             [](EnumBuilder<FileMode>& e)
                             {
                                 e.value("CreateNew", FileMode::CreateNew)
                                     .value("Create", FileMode::Create)
                                     .value("Open", FileMode::Open)
                                     .value("OpenOrCreate", FileMode::OpenOrCreate)
                                     .value("Truncate", FileMode::Truncate)
                                     .value("Append", FileMode::Append);
                             });
    image.add_enum<FileAccess>("System.IO", "FileAccess",
                               [](EnumBuilder<FileAccess>& e)
                               {
                                   e.value("Read", FileAccess::Read)
                                       .value("Write", FileAccess::Write)
                                       .value("ReadWrite", FileAccess::ReadWrite);
                               });
    image.add_enum<FileShare>("System.IO", "FileShare",
                              [](EnumBuilder<FileShare>& e)
                              {
                                  e.value("None", FileShare::None)
                                      .value("Read", FileShare::Read)
                                      .value("Write", FileShare::Write)
                                      .value("ReadWrite", FileShare::ReadWrite)
                                      .value("Delete", FileShare::Delete)
                                      .value("Inheritable", FileShare::Inheritable);
                              });
    image.add<Stream>("System.IO", "Stream");
    image.add<FileStream>("System.IO", "FileStream");
    image.add<BinaryWriter>("System.IO", "BinaryWriter");
    image.add<BinaryReader>("System.IO", "BinaryReader");
    image.add<StreamWriter>("System.IO", "StreamWriter");
    image.add<File>("System.IO", "File");
    image.add<Path>("System.IO", "Path");
    image.add<Directory>("System.IO", "Directory");
}
} // namespace srt
