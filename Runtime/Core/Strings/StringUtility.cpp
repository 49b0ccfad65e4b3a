/*
 * Compares, converts, joins, trims and splits byte strings, and holds the GUI's clipboard text.
 * ToLower, StrICmp and EndsWithCaseInsensitive share FoldAscii, so they treat case alike. The
 * splitting functions all end in the SplitString that appends to a caller's vector. The clipboard
 * is the only shared state, and both of its accessors take its mutex; the other functions work on
 * their arguments alone.
 */
#include "Runtime/Core/Strings/StringUtility.h"

#include "Runtime/Core/Threads/Mutex.h"

#include <cstdlib>
#include <cstring>

namespace
{
inline unsigned char FoldAscii(unsigned char c)
{
    // Independent of the locale; bytes from 0x80 up, such as those of UTF-8 sequences, pass
    // unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

struct CopyBuffer
{
    Mutex mutex;
    std::string text;
};

CopyBuffer& GetCopyBufferState()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static CopyBuffer buffer;
    return buffer;
}
} // namespace

int StrCmp(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    // Testing only a for its end is enough: if b ends first, its 0 differs from a's byte and stops
    // the loop. "ab" against "abc" gives 0 - 99 = -99.
    while (*pa != 0 && *pa == *pb)
    {
        ++pa;
        ++pb;
    }
    return static_cast<int>(*pa) - static_cast<int>(*pb);
}

std::string ToLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    return text;
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    // Folding to lower case decides the order of the characters between 'Z' and 'a': '_' (95)
    // sorts before "A", which counts as 97.
    while (*pa != 0 && FoldAscii(*pa) == FoldAscii(*pb))
    {
        ++pa;
        ++pb;
    }
    return static_cast<int>(FoldAscii(*pa)) - static_cast<int>(FoldAscii(*pb));
}

int StartsWith(const char* text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return std::strncmp(text, prefix, length) == 0 ? 1 : 0;
}

int EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // Without this test the unsigned subtraction below would wrap and point outside the text.
    if (suffixLength > textLength)
        return 0;
    return std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0 ? 1 : 0;
}

int EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (suffixLength > textLength)
        return 0;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(text + textLength - suffixLength);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(suffix);
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return 0;
    }
    return 1;
}

long StringToLong(const char* text)
{
    return std::atol(text);
}

uint64_t StringToUInt64(const char* text)
{
    // No digits give 0 and a value too large gives the maximum. A leading '-' is accepted and
    // negates the result in unsigned arithmetic.
    return std::strtoull(text, nullptr, 10);
}

float SimpleStringToFloat(const char* text, int* outLength)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Sums in double and narrows to float only at the end. "-12.5e3" reads 12, adds 5 x 0.1, stops
    // at 'e' and returns -12.5 with length 5.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
            ++p;
        }
    }
    if (outLength != nullptr)
        *outLength = static_cast<int>(p - text);
    return static_cast<float>(negative ? -value : value);
}

std::string ConcatStrings(const char* a, const char* b)
{
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    std::string result;
    result.reserve(lengthA + lengthB);
    result.append(a, lengthA);
    result.append(b, lengthB);
    return result;
}

std::string ConcatStrings(const std::string& a, const char* b)
{
    const size_t lengthB = std::strlen(b);
    std::string result;
    result.reserve(a.size() + lengthB);
    result.append(a);
    result.append(b, lengthB);
    return result;
}

std::string JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second)
{
    std::string result;
    result.reserve(first.size() + separator.size() + second.size());
    result.append(first);
    if (!first.empty() && !second.empty())
        result.append(separator);
    result.append(second);
    return result;
}

std::string TrimString(std::string_view text, std::string_view characters)
{
    if (characters.empty())
        return std::string(text);
    const size_t begin = text.find_first_not_of(characters);
    // When every character is in the set nothing remains. Past this point the search from the end
    // must succeed.
    if (begin == std::string_view::npos)
        return std::string();
    const size_t end = text.find_last_not_of(characters);
    return std::string(text.substr(begin, end - begin + 1));
}

void SplitString(std::string_view text, char separator, std::vector<std::string>& output, int maxParts)
{
    // The one case that can append an empty string, when the text itself is empty.
    if (maxParts == 1)
    {
        output.emplace_back(text);
        return;
    }
    size_t start = 0;
    int pieces = 0;
    // Only non-empty pieces count towards the limit. "a,,b,c" with maxParts 2 yields "a", then
    // stops with start at 2, so the rest is ",b,c".
    while (maxParts < 2 || pieces < maxParts - 1)
    {
        const size_t next = text.find(separator, start);
        if (next == std::string_view::npos)
            break;
        if (next > start)
        {
            output.emplace_back(text.substr(start, next - start));
            ++pieces;
        }
        start = next + 1;
    }
    // A text that ends in a separator leaves start at its size, and no empty last piece is added.
    if (start < text.size())
        output.emplace_back(text.substr(start));
}

std::vector<std::string> SplitString(std::string_view text, char separator, int maxParts)
{
    std::vector<std::string> output;
    SplitString(text, separator, output, maxParts);
    return output;
}

std::vector<std::string> SplitCharRange(const char* characters, size_t count, char separator)
{
    std::vector<std::string> output;
    SplitString(std::string_view(characters, count), separator, output, 0);
    return output;
}

std::string GetCopyBuffer()
{
    CopyBuffer& buffer = GetCopyBufferState();
    Mutex::AutoLock lock(buffer.mutex);
    // The returned copy is made before the lock is released, so another thread cannot change the
    // text halfway.
    return buffer.text;
}

void SetCopyBuffer(std::string_view text)
{
    CopyBuffer& buffer = GetCopyBufferState();
    Mutex::AutoLock lock(buffer.mutex);
    buffer.text.assign(text);
}

char* DuplicateCString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
