#pragma once

#include "Platform/Http/Http.h"

#include <string>

namespace http
{
// Reads a response's header lines one at a time, as a transfer hands them
// over. A status line starts a new response (interim answers, redirects and
// authentication rounds come before the final one).
class ResponseHeaderParser
{
public:
    // One line, with or without its line end. Returns true when the line
    // was the blank line that ends a response's headers.
    bool Feed(const char* line, size_t length);
    const Response& Current() const { return m_Response; }
    // The reason text of the status line, as the server sent it.
    const std::string& Reason() const { return m_Reason; }
    bool SawStatusLine() const { return m_SawStatusLine; }

private:
    Response m_Response;
    std::string m_Reason;
    bool m_SawStatusLine = false;
};

// The standard reason text of a status code; a class text for codes the
// table lacks.
const char* StatusText(int32_t status);

// The first field of that name, compared ignoring case; null when absent.
const std::string* FindHeader(const Response& response, const std::string& name);

bool EqualsIgnoringCase(const std::string& a, const std::string& b);
} // namespace http
