/*
 * Picks a unit by size and prints the count with one or two decimals.
 */
#include "Runtime/Core/Strings/FormatBytes.h"

#include <cstdio>

std::string FormatBytes(int64_t bytes)
{
    char buffer[64];
    if (bytes < 0)
        return "Unknown";
    // The limits sit just below half a unit: 524287 still prints as "512.0 KB", 524288 as "0.5
    // MB". The larger units first drop the remainder by integer division.
    if (bytes <= 511)
        std::snprintf(buffer, sizeof(buffer), "%lld B", static_cast<long long>(bytes));
    else if (bytes <= 524287)
        std::snprintf(buffer, sizeof(buffer), "%01.1f KB", static_cast<double>(bytes) / 1024.0);
    else if (bytes <= 536870911)
        std::snprintf(buffer, sizeof(buffer), "%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    else
        std::snprintf(buffer, sizeof(buffer), "%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
    return buffer;
}
