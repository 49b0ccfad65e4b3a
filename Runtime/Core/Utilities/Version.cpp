/*
 * Parses version text left to right with one shared cursor and orders the results. Each helper
 * advances the cursor past what it consumed and returns false after logging, upon which
 * ParseVersion stops and keeps the fields stored so far. Reaching the end of the text counts as
 * success, so short versions pass through the remaining steps untouched.
 */
#include "Runtime/Core/Utilities/Version.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void ReportInvalidVersion(const char* expectation, char got)
{
    LogMessage(
        FormatString("Invalid version provided - %s or end of string expected, got %c", expectation, got).c_str(), 0,
        "", __LINE__, kLogModeError);
}

// A run of digits. At the end of the text the value stays 0; any other
// non-digit is an error.
bool ParseNumber(const char*& p, int32_t& value)
{
    if (*p == '\0')
        return true;
    if (!IsDigit(*p))
    {
        ReportInvalidVersion("number digit(0 - 9)", *p);
        return false;
    }
    // Accumulated with wrap-around: an absurdly long run must not be undefined.
    uint32_t accumulated = 0;
    // Stops at the first non-digit, which is left for the next step to judge.
    while (IsDigit(*p))
    {
        accumulated = accumulated * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    value = static_cast<int32_t>(accumulated);
    return true;
}

bool ParseSeparatedNumber(const char*& p, int32_t& value)
{
    if (*p == '\0')
        return true;
    if (*p != '.')
    {
        ReportInvalidVersion("separator (.)", *p);
        return false;
    }
    ++p;
    return ParseNumber(p, value);
}
} // namespace

// "5.4.1f1" gives 5, 4, 1, type 2, number 1. "5.4" gives 5, 4, 0 and, having no letter, type 2 as
// well.
void ParseVersion(Version& version, const char* text)
{
    version = Version();
    const char* p = text ? text : "";
    if (!ParseNumber(p, version.major))
        return;
    if (!ParseSeparatedNumber(p, version.minor))
        return;
    if (!ParseSeparatedNumber(p, version.revision))
        return;

    // Folds A-Z only, so "5.4.1F1" parses like "5.4.1f1".
    const char letter = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p + ('a' - 'A')) : *p;
    switch (letter)
    {
    case '\0':
        version.releaseType = 2;
        break;
    case 'a':
    case 'b':
    case 'f':
    case 'p':
        version.releaseType = letter == 'a' ? 0 : letter == 'b' ? 1 : letter == 'f' ? 2 : 3;
        ++p;
        break;
    // Whatever follows an x is not parsed, and the release number stays 0.
    case 'x':
        version.releaseType = 4;
        return;
    default:
        ReportInvalidVersion("release type(a|b|f|p|x)", *p);
        return;
    }
    ParseNumber(p, version.releaseNumber);
}

// The first differing field decides: 5.4.1b9 is less than 5.4.1f1, since type 1 is below 2
// whatever the release numbers.
bool VersionLess(const Version& a, const Version& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    if (a.revision != b.revision)
        return a.revision < b.revision;
    if (a.releaseType != b.releaseType)
        return a.releaseType < b.releaseType;
    return a.releaseNumber < b.releaseNumber;
}
