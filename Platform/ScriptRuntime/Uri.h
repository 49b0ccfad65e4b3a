#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <string>

// System.Uri: absolute URIs parsed into their parts, references resolved
// against a base, the absolute text, and the data-string escape.
namespace srt
{
SRT_EXCEPTION_CLASS(UriFormatException, FormatException);

struct Uri : Object
{
    KV_CLASS(Uri);
    String* _scheme; // lower case
    String* _authority; // null without one; the host in lower case, with any user and port
    String* _host;
    String* _path;
    String* _query;    // with its '?', or null
    String* _fragment; // with its '#', or null

    // An absolute URI; UriFormatException when the text has no scheme or a
    // malformed authority, ArgumentNullException for null.
    void ctor(String* uriString);
    // The reference resolved against the base (RFC 3986, section 5.2).
    void ctor_relative(Uri* baseUri, String* relativeUri);
    String* get_Scheme() { return _scheme; }
    String* get_Host() { return _host; }
    // The whole URI with characters outside the URI syntax percent-escaped.
    String* get_AbsoluteUri();
    // Letters, digits and - _ . ~ ! * ' ( ) stay; everything else becomes the
    // upper-case percent-escapes of its UTF-8 bytes.
    static String* EscapeDataString(String* stringToEscape);

    void Set(const struct UriParts& parts);
};

void RegisterUri(ImageBuilder& image);
} // namespace srt
