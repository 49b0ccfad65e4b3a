#pragma once

#include <cstdint>
#include <string>

// A byte count for people: "511 B", "0.5 KB", "256.0 MB", "0.50 GB". Each unit
// starts at half of it; a negative count is "Unknown".
std::string FormatBytes(int64_t bytes);
