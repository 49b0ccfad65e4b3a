/*
 * Turns script frames and exceptions into trace text, and tidies raw trace text for reading. The
 * two Extract methods copy the calling thread's shadow stack and write it through one formatter,
 * with a line for each frame; PostprocessStacktrace works on text alone, line by line. What they
 * share is the project folder, which is taken out of file paths. It is read and written atomically
 * because one thread may set it while others build traces.
 */
#include "ScriptAPI/Diagnostics/StackTraceUtility.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"

#include <array>
#include <atomic>
#include <string>
#include <string_view>

namespace kvapi
{
// Copies the calling thread's frames, innermost first. File and line stay unset, so frames from
// here are written without a file part. Copies of the skipped method are dropped only at the top:
// for A, B, S, S with S skipped the result is B, A, while an S further down stays. A null skipped
// drops nothing.
std::vector<StackFrameInfo> CaptureScriptStack(const srt::Method* skipped)
{
    const srt::ShadowStack& stack = srt::t_ShadowStack;
    // The depth can be larger than the array, so it is cut to the capacity before it is used as an
    // index.
    int top = stack.depth < srt::ShadowStack::kCapacity ? stack.depth : srt::ShadowStack::kCapacity;
    while (top > 0 && skipped != nullptr && stack.frames[top - 1] == skipped)
        --top;
    std::vector<StackFrameInfo> frames;
    frames.reserve(static_cast<size_t>(top));
    for (int i = top - 1; i >= 0; --i)
        frames.push_back({stack.frames[i], nullptr, 0});
    return frames;
}
} // namespace kvapi

namespace KavelEngine
{
namespace
{
// The written form of a frame: "Namespace.Type:Method(Param, Param) (at file:line)".
constexpr std::string_view kTraceNamespaceSeparator = ".";
constexpr std::string_view kTraceMemberSeparator = ":";
constexpr std::string_view kTraceOpenBracket = "(";
constexpr std::string_view kTraceParameterSeparator = ", ";
constexpr std::string_view kTraceCloseBracket = ")";
constexpr std::string_view kTraceFileOpener = " (at ";
constexpr std::string_view kTraceLineEnd = "\n";

// Logging's own frames carry no file part: it would point at the logger, not
// at the caller.
struct TraceTypeName
{
    std::string_view name;
    std::string_view nameSpace;
};
constexpr std::array<TraceTypeName, 4> kTraceTypesWithoutFile = {{
    {"Debug", "KavelEngine"},
    {"ScriptLogger", "KavelEngine"},
    {"DebugLogHandler", "KavelEngine"},
    {"Assert", "KavelEngine.Assertions"},
}};

// Frames of library code that sits between the caller and its callbacks.
constexpr std::array<std::string_view, 6> kTraceSystemPrefixes = {
    "System.Collections.Generic.", "System.Reflection.",        "System.Threading.",
    "KavelEngine.Events.",         "KavelEngine.EventSystems.", "KavelEngine.SetupCoroutine:",
};

// Exception text.
constexpr std::string_view kTraceExceptionSeparator = ": ";
constexpr std::string_view kTraceRethrowPrefix = "Rethrow as ";
constexpr char kTraceNullExceptionMessage[] = "ExtractStringFromExceptionInternal called with null exception";
constexpr char kTraceNotExceptionMessage[] =
    "ExtractStringFromExceptionInternal called with an object that is not an exception";
constexpr size_t kTraceFormatCapacity = 255;
constexpr size_t kTraceExceptionCapacity = 512;

// The raw style of traces ("  at Namespace.Type.Method (Params) [0x12]  in file:line")
// and what post-processing takes out of it.
constexpr std::string_view kPostSkipPrefix = "at <unknown frame>";
constexpr std::string_view kPostEndPrefix = "KavelEngine.Internal.EngineCall";
constexpr std::string_view kPostCutMarker = " (at";
constexpr std::array<std::string_view, 3> kPostExclusions = {"(native call)", "(delegate invoke)", "<unknown method>"};
constexpr std::string_view kPostStartText = "[";
constexpr char kPostClosingMark = ']';
constexpr std::string_view kPostFramePrefix = "at ";
constexpr std::string_view kPostBlockOpener = " [0x";
constexpr std::string_view kPostNoiseText = "  in <unknown file>:0";
constexpr std::string_view kPostFileMarker = "  in ";

std::string TraceProjectFolder()
{
    // Makes sure the field has been set before it is read. The acquire load pairs with the release
    // stores, so the text of a folder set by another thread is visible along with its pointer.
    kvapi::RunClassConstructor<StackTraceUtility>();
    return srt::StringToUTF8(
        std::atomic_ref<srt::String*>(StackTraceUtility::s_ProjectFolder).load(std::memory_order_acquire));
}

// Writes the bare class name without its namespace, so a by-reference String becomes "String&". A
// type that cannot be resolved becomes "?" and the trace goes on.
void TraceAppendTypeName(std::string& out, const srt::Type* type)
{
    if (type == nullptr || type->klass == nullptr)
    {
        out += "?";
        return;
    }
    out += type->klass->name;
    if (type->byRef)
        out += "&";
}

bool TraceHasNoFilePart(const srt::Class* klass)
{
    // Name and namespace must both match, so a game's own class called Debug keeps its file part.
    for (const TraceTypeName& excluded : kTraceTypesWithoutFile)
        if (klass->name == excluded.name && klass->nameSpace == excluded.nameSpace)
            return true;
    return false;
}

// An empty folder removes nothing (an empty search text would match everywhere).
void TraceRemoveAll(std::string& text, std::string_view what)
{
    if (what.empty())
        return;
    // The search resumes where the text was cut, because the next match may have moved to that
    // very place: taking "ab" out of "abab" finds it at 0 twice. Each round shortens the text, so
    // the loop ends.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

bool TraceIsSystemFrame(std::string_view line)
{
    for (std::string_view prefix : kTraceSystemPrefixes)
        if (line.starts_with(prefix))
            return true;
    return false;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view TraceTrim(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// String.Trim's white space, so that a message of blanks counts as empty.
bool TraceIsBlank(const srt::String* text)
{
    if (text == nullptr)
        return true;
    for (int32_t i = 0; i < text->length; ++i)
    {
        char16_t c = text->chars()[i];
        bool space = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                     (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                     c == 0x3000;
        if (!space)
            return false;
    }
    return true;
}

// With the folder "C:/Game/", a frame can read "Game.Player:Hit(Int32, String&) (at
// Assets/Player.cs:12)". Frames without a method or class are left out, and each one written ends
// in a line break.
std::string TraceFormat(std::span<const kvapi::StackFrameInfo> frames, const std::string& projectFolder)
{
    std::string out;
    out.reserve(kTraceFormatCapacity);
    for (const kvapi::StackFrameInfo& frame : frames)
    {
        if (frame.method == nullptr || frame.method->klass == nullptr)
            continue;
        const srt::Class* type = frame.method->klass;
        if (!type->nameSpace.empty())
        {
            out += type->nameSpace;
            out += kTraceNamespaceSeparator;
        }
        out += type->name;
        out += kTraceMemberSeparator;
        out += frame.method->name;
        out += kTraceOpenBracket;
        for (size_t p = 0; p < frame.method->params.size(); ++p)
        {
            if (p != 0)
                out += kTraceParameterSeparator;
            TraceAppendTypeName(out, frame.method->params[p]);
        }
        out += kTraceCloseBracket;
        if (frame.fileName != nullptr && !TraceHasNoFilePart(type))
        {
            std::string_view file = frame.fileName;
            // Only a leading folder is cut here, and the match is exact in case and slashes;
            // post-processing removes it anywhere in a line.
            if (!projectFolder.empty() && file.starts_with(projectFolder))
                file.remove_prefix(projectFolder.size());
            out += kTraceFileOpener;
            out += file;
            out += kTraceMemberSeparator;
            out += std::to_string(frame.line);
            out += kTraceCloseBracket;
        }
        out += kTraceLineEnd;
    }
    return out;
}

srt::String* TraceNewString(const std::string& text)
{
    srt::String* s = srt::StringNew(text.c_str());
    // A failed allocation raises here, so callers need no null check.
    if (s == nullptr)
        kvapi::RaiseOutOfMemory();
    return s;
}
} // namespace

void StackTraceUtility::StaticInitializer()
{
    std::atomic_ref<srt::String*>(s_ProjectFolder).store(srt::StringNew(""), std::memory_order_release);
}

// The engine sets the folder on the main thread while other threads may be
// extracting traces for their log entries.
void StackTraceUtility::SetProjectFolder(srt::String* folder)
{
    // The class constructor has to run before the store. If it first ran later, StaticInitializer
    // would overwrite the folder set here.
    kvapi::RunClassConstructor<StackTraceUtility>();
    std::atomic_ref<srt::String*>(s_ProjectFolder).store(folder, std::memory_order_release);
}

srt::String* StackTraceUtility::ExtractStackTrace()
{
    // Skips this method's own frame so that the trace starts at its caller.
    const std::vector<kvapi::StackFrameInfo> frames =
        kvapi::CaptureScriptStack(srt::detail::MethodRecordOf<&StackTraceUtility::ExtractStackTrace>::method);
    return FormatStackTrace(frames);
}

srt::String* StackTraceUtility::FormatStackTrace(std::span<const kvapi::StackFrameInfo> frames)
{
    return TraceNewString(TraceFormat(frames, TraceProjectFolder()));
}

// Walks from the outermost exception to the innermost, putting each trace in front of those before
// it. For A "x" wrapping B "y", the first pass gives "Rethrow as A: x" followed by A's trace; the
// second puts B's trace ahead of that. The text is replaced on each pass, so message ends as "B:
// y", the root cause, and stackTrace starts where the failure began.
void StackTraceUtility::ExtractStringFromExceptionInternal(srt::Object* exceptionObject, srt::String*& message,
                                                           srt::String*& stackTrace)
{
    if (exceptionObject == nullptr)
        srt::RaiseArgument(kTraceNullExceptionMessage);
    if (!srt::ObjectIsInstanceOf(exceptionObject, srt::ClassOf<srt::Exception>()))
        srt::RaiseArgument(kTraceNotExceptionMessage);
    auto* outermost = static_cast<srt::Exception*>(exceptionObject);

    std::string buffer;
    const srt::String* ownTrace = outermost->get_StackTrace();
    buffer.reserve(ownTrace != nullptr ? 2 * static_cast<size_t>(ownTrace->length) : kTraceExceptionCapacity);

    std::string text;
    std::string trace;
    for (srt::Exception* e = outermost; e != nullptr; e = e->_innerException)
    {
        const std::string own = srt::StringToUTF8(e->get_StackTrace());
        trace = trace.empty() ? own : own + std::string(kTraceLineEnd) + trace;

        // The type name alone is enough when the message is blank; the separator is added only
        // with a message.
        text = e->klass->name;
        srt::String* eMessage = e->get_Message();
        if (!TraceIsBlank(eMessage))
        {
            text += kTraceExceptionSeparator;
            text += srt::StringToUTF8(eMessage);
        }
        if (e->_innerException != nullptr)
            trace = std::string(kTraceRethrowPrefix) + text + std::string(kTraceLineEnd) + trace;
    }

    buffer += trace;
    buffer += kTraceLineEnd;
    // After the exceptions' own traces come the frames that are live now, which show where the
    // exception was being handled.
    const std::vector<kvapi::StackFrameInfo> frames = kvapi::CaptureScriptStack(
        srt::detail::MethodRecordOf<&StackTraceUtility::ExtractStringFromExceptionInternal>::method);
    buffer += TraceFormat(frames, TraceProjectFolder());

    // Both results are written only at the end, so the argument errors above leave the caller's
    // variables as they were.
    message = TraceNewString(text);
    stackTrace = TraceNewString(buffer);
}

srt::String* StackTraceUtility::PostprocessStacktrace(srt::String* text, bool stripEngineInternalInformation)
{
    if (text == nullptr)
        return TraceNewString("");
    const bool strip = stripEngineInternalInformation;
    const std::string input = srt::StringToUTF8(text);
    const std::string projectFolder = TraceProjectFolder();

    // All lines are split first because the system-frame test looks one line ahead. The views
    // point into input, which must stay unchanged until the loop is done.
    std::vector<std::string_view> trimmedLines;
    for (size_t start = 0;;)
    {
        size_t end = input.find('\n', start);
        trimmedLines.push_back(TraceTrim(std::string_view(input).substr(start, end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < trimmedLines.size(); ++i)
    {
        std::string line(trimmedLines[i]);
        if (line.empty() || line.starts_with(kPostSkipPrefix))
            continue;
        // Ends the whole trace, not just this line: whatever follows is the engine's side of the
        // call.
        if (strip && line.starts_with(kPostEndPrefix))
            break;
        // Of a run of system frames only the last is kept, without its file part. For
        // System.Reflection.X, System.Threading.Y, Game.Z the first is dropped and the second is
        // cut at " (at". The last line has no successor to compare and is left alone.
        if (strip && i + 1 < trimmedLines.size() && TraceIsSystemFrame(line))
        {
            if (TraceIsSystemFrame(trimmedLines[i + 1]))
                continue;
            size_t cut = line.find(kPostCutMarker);
            if (cut != std::string::npos)
                line.erase(cut);
        }
        bool excluded = false;
        for (std::string_view exclusion : kPostExclusions)
            excluded = excluded || line.find(exclusion) != std::string::npos;
        if (excluded)
            continue;
        // The test for "[" comes first and proves the line is not empty, which back() requires.
        if (strip && line.starts_with(kPostStartText) && line.back() == kPostClosingMark)
            continue;
        if (line.starts_with(kPostFramePrefix))
            line.erase(0, kPostFramePrefix.size());
        size_t opener = line.find(kPostBlockOpener);
        if (opener != std::string::npos)
        {
            size_t closing = line.find(kPostClosingMark, opener);
            if (closing != std::string::npos)
                line.erase(opener, closing - opener + 1);
        }
        // Must come before the file marker search: this text begins with the same "  in " and
        // would otherwise be turned into a file part.
        TraceRemoveAll(line, kPostNoiseText);
        // The folder is removed before backslashes are changed, so it is compared with the path as
        // the raw text spells it.
        TraceRemoveAll(line, projectFolder);
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // Searches from the end, so an earlier "  in " in the line is kept and only the last one
        // opens the file part.
        size_t marker = line.rfind(kPostFileMarker);
        if (marker != std::string::npos)
        {
            line.replace(marker, kPostFileMarker.size(), kTraceFileOpener);
            line += kTraceCloseBracket;
        }
        out += line;
        out += kTraceLineEnd;
    }
    return TraceNewString(out);
}

// Applies the prefix test of post-processing to a single line. The prefix must stand at the very
// start, as nothing is trimmed here.
bool StackTraceUtility::IsSystemFrameLine(srt::Object* line)
{
    auto* text = srt::Unbox<srt::String*>(line);
    return TraceIsSystemFrame(srt::StringToUTF8(srt::Checked(text)));
}
} // namespace KavelEngine
