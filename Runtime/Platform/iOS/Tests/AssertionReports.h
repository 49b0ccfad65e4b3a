/*
 * Collects assertion messages in one process-wide list, which is emptied whenever the capturing
 * handler is installed, so earlier messages do not carry over.
 */
#pragma once

#include "Platform/System/SystemLog.h"

#include <string>
#include <vector>

// The assertion messages raised since CaptureAssertionReports().
inline std::vector<std::string>& AssertionReports()
{
    static std::vector<std::string> reports;
    return reports;
}

inline void CaptureAssertionReports()
{
    AssertionReports().clear();
    sys::SetAssertionHandler([](const std::string& m) { AssertionReports().push_back(m); });
}
