/*
 * Turns UTF-16 strings into bytes and back, keeps a growable byte stream in memory, and hands out
 * a string line by line. One encoding type serves all code pages: its methods branch on the stored
 * page number, and its instances are shared, made on first request and found again by name. The
 * stream's reads and writes move one common position, and a checked write ends in the raw one,
 * which alone grows the buffer. The last function adds the three classes to an image under their
 * System names.
 */
#include "Platform/ScriptRuntime/TextIO.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Platform/Unicode/Utf.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace srt
{
namespace
{
// The page number is the only state set here, so it must be one of the three constants that the
// conversions test for. The handle is not kept, so nothing can free it later.
Encoding* MakeEncoding(int32_t codePage)
{
    auto* e = static_cast<Encoding*>(ObjectNew(ClassOf<Encoding>()));
    if (e == nullptr)
        throw std::bad_alloc();
    e->_codePage = codePage;
    GCHandleNew(e); // the shared instances live as long as the process
    return e;
}

// A local static is initialised once, even when threads race for it. If creation throws, the next
// call tries again.
Encoding* Latin1()
{
    static Encoding* const latin1 = MakeEncoding(Encoding::kLatin1);
    return latin1;
}

// With a count of 0 data may be null, as when ToArray runs on a stream without a buffer; the copy
// is skipped because memcpy must not be given null.
Array<uint8_t>* NewBytes(const uint8_t* data, size_t count)
{
    auto* bytes = Array<uint8_t>::New(static_cast<intptr_t>(count));
    if (bytes == nullptr)
        throw std::bad_alloc();
    if (count != 0)
        std::memcpy(bytes->data(), data, count);
    return bytes;
}

// Only the given name is lowered, so the table entries must already be lower case: "UTF-8" matches
// "utf-8". Comparing lengths first keeps the loop inside both texts.
bool NameIs(String* name, const char* ascii)
{
    const size_t n = std::strlen(ascii);
    if (static_cast<size_t>(name->length) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ToLowerInvariant(name->chars()[i]) != static_cast<char16_t>(ascii[i]))
            return false;
    return true;
}
} // namespace

Encoding* Encoding::get_ASCII()
{
    static Encoding* const ascii = MakeEncoding(kASCII);
    return ascii;
}

Encoding* Encoding::get_UTF8()
{
    static Encoding* const utf8 = MakeEncoding(kUTF8);
    return utf8;
}

Encoding* Encoding::GetEncoding(String* name)
{
    if (name == nullptr)
        RaiseArgumentNull("name");
    static const char* const ascii[] = {"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "us"};
    static const char* const utf8[] = {"utf-8", "utf8", "unicode-1-1-utf-8"};
    static const char* const latin1[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "cp819",
                                         "ibm819"};
    // Names are compared whole and not trimmed, so " utf-8" with a leading space matches nothing
    // and ends in the exception.
    for (const char* n : ascii)
        if (NameIs(name, n))
            return get_ASCII();
    for (const char* n : utf8)
        if (NameIs(name, n))
            return get_UTF8();
    for (const char* n : latin1)
        if (NameIs(name, n))
            return Latin1();
    RaiseArgument("The name is not a supported encoding name.");
}

Array<uint8_t>* Encoding::GetBytes(String* s)
{
    if (s == nullptr)
        RaiseArgumentNull("s");
    const char16_t* units = s->chars();
    const size_t length = static_cast<size_t>(s->length);
    if (_codePage == kUTF8)
    {
        // Three bytes per unit is the worst case: a unit such as U+20AC takes 3, while a surrogate
        // pair takes 4 for its two units. "a" followed by U+20AC reserves 6 bytes and uses 4, and
        // only those 4 are copied out.
        std::vector<char> out(length * 3);
        const size_t n = unicode::Utf16ToUtf8(units, length, out.data());
        return NewBytes(reinterpret_cast<const uint8_t*>(out.data()), n);
    }
    // Works unit by unit, so the result has as many bytes as the string has units, and a surrogate
    // pair turns into two question marks.
    const char16_t limit = _codePage == kLatin1 ? 0xFF : 0x7F;
    auto* bytes = Array<uint8_t>::New(static_cast<intptr_t>(length));
    if (bytes == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < length; ++i)
        bytes->data()[i] = units[i] <= limit ? static_cast<uint8_t>(units[i]) : static_cast<uint8_t>('?');
    return bytes;
}

String* Encoding::GetString(Array<uint8_t>* bytes, int32_t index, int32_t count)
{
    if (bytes == nullptr)
        RaiseArgumentNull("bytes");
    if (index < 0)
        RaiseArgumentOutOfRange("index");
    // Widening before the addition keeps a large index plus count from wrapping where pointers
    // have 64 bits. An index equal to the length passes with a count of 0 and gives an empty text.
    if (count < 0 || static_cast<intptr_t>(index) + count > bytes->Length())
        RaiseArgumentOutOfRange("count");
    const uint8_t* data = bytes->data() + index;
    // One unit per byte is enough room, since a UTF-8 sequence of 4 bytes gives 2 units and
    // shorter ones give 1. The text is then made from the n units really written.
    std::vector<char16_t> units(static_cast<size_t>(count));
    size_t n = 0;
    if (_codePage == kUTF8)
        n = unicode::Utf8ToUtf16(reinterpret_cast<const char*>(data), static_cast<size_t>(count), units.data());
    else
        for (; n < static_cast<size_t>(count); ++n)
            units[n] = _codePage == kASCII && data[n] > 0x7F ? u'?' : static_cast<char16_t>(data[n]);
    return StringFromUTF16(units.data(), n);
}

String* Encoding::GetString(Array<uint8_t>* bytes)
{
    // Checked here as well, because the length is read before the other overload is entered.
    if (bytes == nullptr)
        RaiseArgumentNull("bytes");
    return GetString(bytes, 0, static_cast<int32_t>(bytes->Length()));
}

// Gives the one preferred name, not the alias asked for: the encoding found as "latin1" answers
// "iso-8859-1".
String* Encoding::get_WebName()
{
    return StringNew(_codePage == kUTF8 ? "utf-8" : _codePage == kLatin1 ? "iso-8859-1" : "us-ascii");
}

void Encoding::RegisterClass(ClassBuilder<Encoding>& c)
{
    c.field<&Encoding::_codePage>("_codePage", Private);
    c.method<&Encoding::get_ASCII>("get_ASCII");
    c.method<&Encoding::get_UTF8>("get_UTF8");
    c.method<&Encoding::GetEncoding>("GetEncoding");
    c.method<&Encoding::GetBytes>("GetBytes");
    // The cast picks one overload, since the bare member name would be ambiguous; both are
    // registered under the same name.
    c.method<static_cast<String* (Encoding::*)(Array<uint8_t>*, int32_t, int32_t)>(&Encoding::GetString)>(
        "GetString");
    c.method<static_cast<String* (Encoding::*)(Array<uint8_t>*)>(&Encoding::GetString)>("GetString");
    c.method<&Encoding::get_WebName>("get_WebName");
    c.method<&Encoding::get_CodePage>("get_CodePage");
}

// ---- MemoryStream ----------------------------------------------------------------------------

void MemoryStream::ctor_capacity(int32_t capacity)
{
    if (capacity < 0)
        RaiseArgumentOutOfRange("capacity");
    // A capacity of 0 still makes an array, an empty one, which the first write replaces.
    _buffer = Array<uint8_t>::New(capacity);
    if (_buffer == nullptr)
        throw std::bad_alloc();
}

// Makes room, fills a gap, copies, then moves the position, in that order. A count of zero or less
// returns at once, even with the position past the end, so the length stays as it was.
void MemoryStream::WriteBytes(const uint8_t* data, int32_t count)
{
    if (count <= 0)
        return;
    // Position and count can each be near INT32_MAX, so the sum is formed in 64 bits before it is
    // tested.
    const int64_t end = static_cast<int64_t>(_position) + count;
    if (end > INT32_MAX)
        RaiseArgument("The stream cannot grow beyond 2 GB.");
    if (end > get_Capacity())
    {
        // Doubling keeps many small writes from copying the content each time. From capacity 0 a
        // write of 10 bytes gives 256; an end of 300 then gives 512. The cap keeps the size within
        // int32_t, and the end is already known to fit.
        const int64_t grown = std::max<int64_t>({end, int64_t(get_Capacity()) * 2, 256});
        auto* buffer = Array<uint8_t>::New(static_cast<intptr_t>(std::min<int64_t>(grown, INT32_MAX)));
        if (buffer == nullptr)
            throw std::bad_alloc();
        // The old buffer stays in place until the copy is done, so a failed allocation leaves the
        // stream unchanged.
        if (_length != 0)
            std::memcpy(buffer->data(), _buffer->data(), static_cast<size_t>(_length));
        _buffer = buffer;
    }
    // With length 5 and position 8, bytes 5 to 7 are cleared. This comes after growing, so the
    // whole gap lies inside the buffer.
    if (_position > _length) // a position set past the end leaves zeros between
        std::memset(_buffer->data() + _length, 0, static_cast<size_t>(_position - _length));
    std::memcpy(_buffer->data() + _position, data, static_cast<size_t>(count));
    _position = static_cast<int32_t>(end);
    // Overwriting in the middle must not shorten the stream: length 10, position 2 and 3 bytes
    // give position 5 and still length 10.
    _length = std::max(_length, _position);
}

void MemoryStream::Write_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    if (buffer == nullptr)
        RaiseArgumentNull("buffer");
    if (offset < 0)
        RaiseArgumentOutOfRange("offset");
    if (count < 0 || static_cast<intptr_t>(offset) + count > buffer->Length())
        RaiseArgumentOutOfRange("count");
    WriteBytes(buffer->data() + offset, count);
}

int32_t MemoryStream::Read_impl(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    if (buffer == nullptr)
        RaiseArgumentNull("buffer");
    if (offset < 0)
        RaiseArgumentOutOfRange("offset");
    if (count < 0 || static_cast<intptr_t>(offset) + count > buffer->Length())
        RaiseArgumentOutOfRange("count");
    // The position may lie past the end, which makes the difference negative; it then counts as 0,
    // the same answer as at the end of the stream.
    const int32_t n = std::max(0, std::min(count, _length - _position));
    if (n != 0)
        std::memcpy(buffer->data() + offset, _buffer->data() + _position, static_cast<size_t>(n));
    _position += n;
    return n;
}

void MemoryStream::set_Position_impl(int64_t value)
{
    // A position past the end is accepted and allocates nothing; the buffer grows only when
    // something is written there.
    if (value < 0 || value > INT32_MAX)
        RaiseArgumentOutOfRange("value");
    _position = static_cast<int32_t>(value);
}

Array<uint8_t>* MemoryStream::ToArray()
{
    // Takes the written length, not the capacity, and ignores the position, so the stream need not
    // be rewound first.
    return NewBytes(_buffer != nullptr ? _buffer->data() : nullptr, static_cast<size_t>(_length));
}

void MemoryStream::RegisterClass(ClassBuilder<MemoryStream>& c)
{
    c.extends<Stream>();
    c.field<&MemoryStream::_buffer>("_buffer", Private);
    c.field<&MemoryStream::_length>("_length", Private);
    c.field<&MemoryStream::_position>("_position", Private);
    c.constructor<&MemoryStream::ctor>();
    c.constructor<&MemoryStream::ctor_capacity>();
    // The methods with the _impl suffix are registered as virtual under their plain names, as
    // members of a class that extends Stream.
    c.virtual_method<&MemoryStream::Read_impl>("Read");
    c.virtual_method<&MemoryStream::Write_impl>("Write");
    c.virtual_method<&MemoryStream::get_CanSeek_impl>("get_CanSeek");
    c.virtual_method<&MemoryStream::get_Length_impl>("get_Length");
    c.virtual_method<&MemoryStream::get_Position_impl>("get_Position");
    c.virtual_method<&MemoryStream::set_Position_impl>("set_Position");
    c.method<&MemoryStream::get_Capacity>("get_Capacity");
    c.method<&MemoryStream::ToArray>("ToArray");
}

// ---- StringReader ----------------------------------------------------------------------------

void StringReader::ctor(String* s)
{
    if (s == nullptr)
        RaiseArgumentNull("s");
    _s = s;
}

String* StringReader::ReadLine()
{
    // A line end that closes the text starts no further line: "a\n" gives "a" and then null, and
    // an empty string gives null at once.
    if (_s == nullptr || _pos >= _s->length)
        return nullptr;
    const char16_t* units = _s->chars();
    const int32_t start = _pos;
    int32_t end = start;
    while (end < _s->length && units[end] != u'\n' && units[end] != u'\r')
        ++end;
    _pos = end;
    if (_pos < _s->length)
    {
        // "\r\n" must be skipped as one end, or "a\r\nb" would give an empty line in between.
        // "a\n\nb" does give one, as those are two ends.
        const bool pair = units[_pos] == u'\r' && _pos + 1 < _s->length && units[_pos + 1] == u'\n';
        _pos += pair ? 2 : 1;
    }
    return StringFromUTF16(units + start, static_cast<size_t>(end - start));
}

void StringReader::RegisterClass(ClassBuilder<StringReader>& c)
{
    c.field<&StringReader::_s>("_s", Private);
    c.field<&StringReader::_pos>("_pos", Private);
    c.constructor<&StringReader::ctor>();
    c.method<&StringReader::ReadLine>("ReadLine");
}

void RegisterTextIO(ImageBuilder& image)
{
    image.add<Encoding>("System.Text", "Encoding");
    image.add<MemoryStream>("System.IO", "MemoryStream");
    image.add<StringReader>("System.IO", "StringReader");
}
} // namespace srt
