#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Byte-wise comparison: the difference of the first differing bytes, compared
// as unsigned bytes; 0 when equal.
int StrCmp(const char* a, const char* b);
// The same with 'A'-'Z' folded to 'a'-'z' (no other case folding).
int StrICmp(const char* a, const char* b);
// A copy of a C string in new[] memory (the caller delete[]s it); null for null.
char* DuplicateCString(const char* text);
// A copy with only the bytes 'A'-'Z' lower-cased (the fold StrICmp uses).
std::string ToLower(std::string text);
// Orders C strings by content, for maps and sets keyed by const char*: the
// order of StrCmp. The C library's comparison also compares unsigned bytes
// and only its sign is needed here; it reads a word at a time.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// 1 when the text begins with the prefix (an empty prefix matches), else 0.
int StartsWith(const char* text, const char* prefix);
// 1 when the text ends with the suffix; 0 when the suffix is longer.
int EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
int EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);

// atol rules: leading blanks, a sign, digits; 0 when there are none.
long StringToLong(const char* text);
// strtoull in base 10.
uint64_t StringToUInt64(const char* text);
// An optional sign, digits and an optional '.' with fraction digits; no
// exponent or blanks. The out length counts the characters consumed.
float SimpleStringToFloat(const char* text, int* outLength = nullptr);

std::string ConcatStrings(const char* a, const char* b);
std::string ConcatStrings(const std::string& a, const char* b);
// first + separator + second, the separator only when both are non-empty.
std::string JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second);
// Without the leading and trailing characters that are in the set.
std::string TrimString(std::string_view text, std::string_view characters);

// Appends the non-empty pieces between separators. maxParts 1: the whole text
// is the only piece; n >= 2: after n - 1 pieces the rest after the last
// separator used (separators included) is the last piece; 0 or below: no limit.
void SplitString(std::string_view text, char separator, std::vector<std::string>& output, int maxParts = 0);
std::vector<std::string> SplitString(std::string_view text, char separator, int maxParts = 0);
// The non-empty pieces between separators.
std::vector<std::string> SplitCharRange(const char* characters, size_t count, char separator);

// Number of 32-bit words that hold n bits.
inline uint32_t BitArrayWordCount(uint32_t bitCount)
{
    return (bitCount + 31) >> 5;
}

// The process-wide clipboard text of the immediate-mode GUI.
std::string GetCopyBuffer();
void SetCopyBuffer(std::string_view text);
