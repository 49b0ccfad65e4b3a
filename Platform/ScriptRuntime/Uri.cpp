/*
 * Parses absolute URIs, resolves relative references against a base, and writes the result back as
 * escaped text. Both constructors work on UTF-8 texts: a reference is split into parts, its
 * authority checked and its dot segments removed, and only then are the parts stored as managed
 * strings. The parts are kept as given, without escaping, which happens when the full text is
 * asked for. A part that is absent is stored as null and so stays distinct from one that is
 * present but empty.
 */
#include "Platform/ScriptRuntime/Uri.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/Unicode/Utf.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace srt
{
// Extending FormatException lets a handler for that type catch malformed URIs too.
void UriFormatException::RegisterClass(ClassBuilder<UriFormatException>& c)
{
    c.extends<FormatException>();
}

// The parts of a URI reference as UTF-8 texts.
struct UriParts
{
    // Lower case and without the colon; empty when the reference has no scheme.
    std::string scheme;
    std::optional<std::string> authority;
    std::string path;
    // Keeps its leading '?', and the fragment its '#', so both can be appended as they stand.
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

namespace
{
std::string Utf8Of(String* s)
{
    return StringToUTF8(s);
}

String* StringOf(const std::string& utf8)
{
    return StringNewUTF16(utf8.data(), utf8.size());
}

String* StringOrNull(const std::optional<std::string>& utf8)
{
    return utf8 ? StringOf(*utf8) : nullptr;
}

[[noreturn]] void RaiseUriFormat(const char* message)
{
    // The exception class is found by namespace and name, which must match its registration in
    // RegisterUri.
    RaiseException(ExceptionNew(nullptr, "System", "UriFormatException", message));
}

bool IsSchemeStart(char c)
{
    // The cast matters for bytes of UTF-8 above 127: as a negative char they would be outside what
    // isalpha accepts.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// Splits a reference into its five parts (RFC 3986, appendix B).
UriParts SplitReference(const std::string& text, bool& hasScheme)
{
    UriParts parts;
    size_t at = 0;
    hasScheme = false;
    const size_t colon = text.find(':');
    // A colon ends a scheme only when it comes before any '/', '?' or '#', so "a/b:c" is a plain
    // path. ":x" and "1a:b" have no scheme either, as one must start with a letter.
    if (colon != std::string::npos && colon > 0 && IsSchemeStart(text[0]) &&
        text.find_first_of("/?#") > colon)
    {
        bool valid = true;
        for (size_t i = 1; i < colon; ++i)
            valid = valid && IsSchemeChar(text[i]);
        if (valid)
        {
            hasScheme = true;
            // Lowered here so that later tests, such as the one for "file", can compare directly.
            for (size_t i = 0; i < colon; ++i)
                parts.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            at = colon + 1;
        }
    }
    if (text.compare(at, 2, "//") == 0)
    {
        const size_t end = text.find_first_of("/?#", at + 2);
        parts.authority = text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        at = end == std::string::npos ? text.size() : end;
    }
    // A failed search returns npos, the largest value, so taking the minimum turns it into the end
    // of the text.
    const size_t pathEnd = std::min(text.find_first_of("?#", at), text.size());
    parts.path = text.substr(at, pathEnd - at);
    at = pathEnd;
    if (at < text.size() && text[at] == '?')
    {
        const size_t end = std::min(text.find('#', at), text.size());
        parts.query = text.substr(at, end - at);
        at = end;
    }
    if (at < text.size() && text[at] == '#')
        parts.fragment = text.substr(at);
    return parts;
}

// The host in lower case, the port checked; UriFormatException otherwise.
std::string NormaliseAuthority(const std::string& authority, std::string& host)
{
    // The last '@' divides user information from host. The user part keeps its '@' and its letter
    // case, since only the host is lowered.
    const size_t userEnd = authority.rfind('@');
    const std::string user = userEnd == std::string::npos ? "" : authority.substr(0, userEnd + 1);
    std::string rest = userEnd == std::string::npos ? authority : authority.substr(userEnd + 1);
    std::string port;
    // A bracketed IPv6 address contains colons itself, so the port is looked for only after the
    // bracket: "[::1]:80" gives host "[::1]" and port "80".
    if (!rest.empty() && rest[0] == '[')
    {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            RaiseUriFormat("Invalid URI: The hostname could not be parsed.");
        host = rest.substr(0, close + 1);
        if (close + 1 < rest.size())
        {
            if (rest[close + 1] != ':')
                RaiseUriFormat("Invalid URI: The hostname could not be parsed.");
            port = rest.substr(close + 2);
        }
    }
    else
    {
        const size_t colon = rest.rfind(':');
        host = colon == std::string::npos ? rest : rest.substr(0, colon);
        if (colon != std::string::npos)
            port = rest.substr(colon + 1);
    }
    // Runs by reference, so the same pass that rejects forbidden characters also lowers the
    // caller's host text.
    for (char& c : host)
    {
        if (c == ' ' || c == '<' || c == '>' || c == '"' || c == '\\' || c == '^' || c == '`' || c == '{' ||
            c == '|' || c == '}' || static_cast<unsigned char>(c) < 32)
            RaiseUriFormat("Invalid URI: The hostname could not be parsed.");
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // At most five digits are let through, so the conversion below sees no more than 99999 and
    // cannot overflow an int.
    if (port.size() > 5)
        RaiseUriFormat("Invalid URI: Invalid port specified.");
    for (char c : port)
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            RaiseUriFormat("Invalid URI: Invalid port specified.");
    if (!port.empty() && std::stoi(port) > 65535)
        RaiseUriFormat("Invalid URI: Invalid port specified.");
    // An empty port loses its colon, so "Host:" becomes "host". A port that is given stays as
    // written, even if it is the usual one for the scheme.
    return user + host + (port.empty() ? "" : ":" + port);
}

// RFC 3986, section 5.2.4.
std::string RemoveDotSegments(std::string input)
{
    // Moves the input to the output segment by segment. For "/a/b/../c" the output grows to
    // "/a/b", the ".." cuts it back to "/a", and "/c" makes it "/a/c".
    std::string output;
    while (!input.empty())
    {
        if (input.compare(0, 3, "../") == 0)
            input.erase(0, 3);
        else if (input.compare(0, 2, "./") == 0)
            input.erase(0, 2);
        else if (input.compare(0, 3, "/./") == 0)
            input.erase(0, 2);
        else if (input == "/.")
            input = "/";
        else if (input.compare(0, 4, "/../") == 0 || input == "/..")
        {
            // A size of 3 means the input is exactly "/..", which leaves "/" so that the result
            // still ends in a slash. Going above the root removes nothing more: "/../x" gives
            // "/x".
            input = input.size() == 3 ? "/" : input.substr(3);
            const size_t slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        }
        else if (input == "." || input == "..")
            input.clear();
        else
        {
            // A leading slash belongs to its segment, so the search starts behind it. At least one
            // character is moved in each pass, which makes the loop end.
            const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

// Characters that may stand in a URI as they are; the rest is escaped.
bool IsUriChar(unsigned char c)
{
    // Judges single bytes, so control characters, the space and all bytes of non-ASCII letters
    // fail. '%' passes, and the caller decides about it.
    return c > 32 && c < 127 && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' &&
           c != '{' && c != '|' && c != '}';
}

std::string EscapeOutside(const std::string& text, bool keepPercent)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        // Keeping '%' leaves existing escapes alone: "%20" stays "%20" and does not become
        // "%2520". Other bytes are escaped one by one, so U+00E9 becomes "%C3%A9".
        if (IsUriChar(c) && (keepPercent || c != '%'))
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
} // namespace

// Stores every part but the host, which each constructor sets right after this call.
void Uri::Set(const UriParts& parts)
{
    _scheme = StringOf(parts.scheme);
    _authority = StringOrNull(parts.authority);
    std::string path = parts.path;
    if (parts.authority && path.empty())
        path = "/";
    _path = StringOf(path);
    _query = StringOrNull(parts.query);
    _fragment = StringOrNull(parts.fragment);
}

void Uri::ctor(String* uriString)
{
    if (uriString == nullptr)
        RaiseArgumentNull("uriString");
    const std::string text = Utf8Of(uriString);
    bool hasScheme = false;
    UriParts parts = SplitReference(text, hasScheme);
    if (!hasScheme)
        RaiseUriFormat("Invalid URI: The format of the URI could not be determined.");
    std::string host;
    if (parts.authority)
    {
        parts.authority = NormaliseAuthority(*parts.authority, host);
        if (host.empty() && parts.scheme != "file")
            RaiseUriFormat("Invalid URI: The hostname could not be parsed.");
    }
    parts.path = RemoveDotSegments(parts.path);
    Set(parts);
    _host = StringOf(host);
}

void Uri::ctor_relative(Uri* baseUri, String* relativeUri)
{
    if (baseUri == nullptr)
        RaiseArgumentNull("baseUri");
    if (relativeUri == nullptr)
        RaiseArgumentNull("relativeUri");
    const std::string text = Utf8Of(relativeUri);
    bool hasScheme = false;
    UriParts reference = SplitReference(text, hasScheme);
    // A reference with its own scheme is already absolute, so the base plays no part.
    if (hasScheme)
    {
        ctor(relativeUri);
        return;
    }
    UriParts target;
    target.scheme = Utf8Of(baseUri->_scheme);
    // Starts as the base's host and is replaced only if the reference brings its own authority.
    std::string host = Utf8Of(baseUri->_host);
    if (reference.authority)
    {
        // "//other/x" takes just the scheme from the base.
        target.authority = NormaliseAuthority(*reference.authority, host);
        target.path = RemoveDotSegments(reference.path);
        target.query = reference.query;
    }
    else
    {
        target.authority =
            baseUri->_authority != nullptr ? std::optional<std::string>(Utf8Of(baseUri->_authority)) : std::nullopt;
        const std::string basePath = Utf8Of(baseUri->_path);
        if (reference.path.empty())
        {
            target.path = basePath;
            target.query = reference.query ? reference.query
                                           : (baseUri->_query != nullptr
                                                  ? std::optional<std::string>(Utf8Of(baseUri->_query))
                                                  : std::nullopt);
        }
        else
        {
            if (reference.path[0] == '/')
                target.path = RemoveDotSegments(reference.path);
            else
            {
                // The base path is cut after its last slash before joining: "/a/b" with "c" gives
                // "/a/c", and "/a/b/" with "../c" is merged to "/a/b/../c" and reduced to "/a/c".
                const size_t slash = basePath.rfind('/');
                const std::string merged = target.authority && basePath.empty()
                                               ? "/" + reference.path
                                               : basePath.substr(0, slash == std::string::npos ? 0 : slash + 1) +
                                                     reference.path;
                target.path = RemoveDotSegments(merged);
            }
            target.query = reference.query;
        }
    }
    // The fragment comes from the reference alone; that of the base is dropped.
    target.fragment = reference.fragment;
    Set(target);
    _host = StringOf(host);
}

String* Uri::get_AbsoluteUri()
{
    std::string text = Utf8Of(_scheme) + ":";
    if (_authority != nullptr)
        text += "//" + EscapeOutside(Utf8Of(_authority), true);
    text += EscapeOutside(Utf8Of(_path), true);
    if (_query != nullptr)
        text += EscapeOutside(Utf8Of(_query), true);
    if (_fragment != nullptr)
        text += EscapeOutside(Utf8Of(_fragment), true);
    return StringOf(text);
}

String* Uri::EscapeDataString(String* stringToEscape)
{
    if (stringToEscape == nullptr)
        RaiseArgumentNull("stringToEscape");
    static const char hex[] = "0123456789ABCDEF";
    const std::string bytes = Utf8Of(stringToEscape);
    std::string out;
    // Three characters per byte is the worst case, when everything is escaped, so the text does
    // not reallocate while it grows.
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes)
    {
        // Stricter than the escaping of a whole URI, because the result is to stand inside one
        // part: separators and '%' are escaped as well, so "a/b%" becomes "a%2Fb%25".
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~' || c == '!' || c == '*' ||
            c == '\'' || c == '(' || c == ')')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return StringOf(out);
}

void Uri::RegisterClass(ClassBuilder<Uri>& c)
{
    c.field<&Uri::_scheme>("_scheme", Private);
    c.field<&Uri::_authority>("_authority", Private);
    c.field<&Uri::_host>("_host", Private);
    c.field<&Uri::_path>("_path", Private);
    c.field<&Uri::_query>("_query", Private);
    c.field<&Uri::_fragment>("_fragment", Private);
    c.constructor<&Uri::ctor>();
    c.constructor<&Uri::ctor_relative>();
    c.method<&Uri::get_Scheme>("get_Scheme");
    c.method<&Uri::get_Host>("get_Host");
    c.method<&Uri::get_AbsoluteUri>("get_AbsoluteUri");
    c.method<&Uri::EscapeDataString>("EscapeDataString");
}

void RegisterUri(ImageBuilder& image)
{
    image.add<UriFormatException>("System", "UriFormatException");
    image.add<Uri>("System", "Uri");
}
} // namespace srt
