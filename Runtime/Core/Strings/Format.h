#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// printf-style formatting into a string through a 10240-byte buffer: output
// longer than 10239 characters is cut there, silently.
constexpr size_t kFormatStringBufferSize = 10240;

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Plain vsnprintf: writes at most size - 1 characters and a NUL; returns the
// length the whole output would have.
int FormatIntoBuffer(char* buffer, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// Number texts, formatted through a 255-byte buffer.
std::string IntToString(int32_t value);
std::string UnsignedIntToString(uint32_t value);
std::string UInt64ToString(uint64_t value);
