/*
 * Converts bytes to and from Base64 text through nettle and makes random identifiers, and offers
 * both to script code as static methods. The script-facing methods check for null and raise script
 * exceptions, while EncodeBase64 and DecodeBase64 work on plain buffers and report bad text by
 * returning false. RegisterConvert adds both classes to the image.
 */
#include "Platform/ScriptRuntime/Convert.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <cstring>
#include <nettle/base64.h>
#include <random>
#include <sys/random.h>

namespace srt
{
std::string EncodeBase64(const uint8_t* data, size_t size)
{
    // Four characters for every three bytes begun: 5 bytes give 8 characters, padding included.
    std::string out(BASE64_ENCODE_RAW_LENGTH(size), '\0');
    if (size > 0)
        base64_encode_raw(out.data(), size, data);
    return out;
}

bool DecodeBase64(const char16_t* text, size_t length, std::string& out)
{
    // nettle reads 8-bit text: a unit above 0x7F is outside the alphabet anyway.
    std::string narrow;
    narrow.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        const char16_t c = text[i];
        if (c > 0x7F)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    // An upper bound, cut to the real count after decoding: the 8 characters of "Zm9vYg==" get
    // room for 6 bytes and yield 4.
    std::string bytes(BASE64_DECODE_LENGTH(narrow.size()), '\0');
    base64_decode_ctx context;
    base64_decode_init(&context);
    size_t written = bytes.size();
    if (!base64_decode_update(&context, &written, reinterpret_cast<uint8_t*>(bytes.data()), narrow.size(),
                              narrow.data()) ||
        !base64_decode_final(&context))
        return false;
    bytes.resize(written);
    // Assigned only on success, so a failed decode leaves the caller's string as it was.
    out = std::move(bytes);
    return true;
}

String* Convert::ToBase64String(Array<uint8_t>* bytes)
{
    if (bytes == nullptr)
        RaiseArgumentNull("inArray");
    const std::string text = EncodeBase64(bytes->data(), bytes->Length());
    return StringNewUTF16(text.data(), text.size());
}

Array<uint8_t>* Convert::FromBase64String(String* text)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    std::string bytes;
    if (!DecodeBase64(text->chars(), static_cast<size_t>(text->length), bytes))
        Raise("System", "FormatException", "The input is not a valid Base-64 string.");
    Array<uint8_t>* array = Array<uint8_t>::New(static_cast<intptr_t>(bytes.size()));
    if (array == nullptr)
        Raise("System", "OutOfMemoryException", "Out of memory.");
    if (!bytes.empty())
        std::memcpy(array->data(), bytes.data(), bytes.size());
    return array;
}

String* Guid::NewGuid()
{
    uint8_t b[16];
    // After an error or a short read all 16 bytes are drawn again from random_device.
    if (::getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b))
    {
        std::random_device device;
        for (uint8_t& x : b)
            x = static_cast<uint8_t>(device());
    }
    // The mask keeps the low four random bits and the OR sets the high four: 0xAB becomes 0x4B.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80); // variant 10xx
    static constexpr char kHex[] = "0123456789abcdef";
    char text[36];
    int n = 0;
    for (int i = 0; i < 16; ++i)
    {
        // Dashes go before bytes 4, 6, 8 and 10, which gives groups of 8-4-4-4-12 digits. 32
        // digits and 4 dashes fill text exactly, without a terminator.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[n++] = '-';
        text[n++] = kHex[b[i] >> 4];
        text[n++] = kHex[b[i] & 15];
    }
    return StringNewUTF16(text, sizeof text);
}

void Convert::RegisterClass(ClassBuilder<Convert>& c)
{
    c.flags(TypeAbstract | TypeSealed);
    c.method<&Convert::ToBase64String>("ToBase64String");
    c.method<&Convert::FromBase64String>("FromBase64String");
}

void Guid::RegisterClass(ClassBuilder<Guid>& c)
{
    c.flags(TypeAbstract | TypeSealed);
    c.method<&Guid::NewGuid>("NewGuid");
}

void RegisterConvert(ImageBuilder& image)
{
    image.add<Convert>("System", "Convert");
    image.add<Guid>("System", "Guid");
}
} // namespace srt
