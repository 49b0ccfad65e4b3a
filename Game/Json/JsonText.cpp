// JSON text: the forgiving single-pass reader and the two writers.
#include "Game/Json/JsonNode.h"

#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"

#include <string>
#include <vector>

namespace kvjson
{
namespace
{
// The writer's fixed texts.
constexpr char16_t kArrayOpen[] = u"[";
constexpr char16_t kCompactArrayClose[] = u"]";
constexpr char16_t kIndentedArrayClose[] = u"]";
constexpr char16_t kCompactObjectOpen[] = u"{";
constexpr char16_t kIndentedObjectOpen[] = u"{";
constexpr char16_t kObjectClose[] = u"}";
constexpr char16_t kItemSeparator[] = u",";
constexpr char16_t kQuote[] = u"\"";
// Both key separators begin with the quote that closes the key, so the writer puts out kQuote, the
// escaped key, then one of these.
constexpr char16_t kCompactKeySeparator[] = u"\":";
constexpr char16_t kIndentedKeySeparator[] = u"\" : ";
constexpr char16_t kNewline[] = u"\n";
constexpr char16_t kIndentStep[] = u"  ";
// What a node of the base class writes.
constexpr char16_t kBaseNodeText[] = u"JsonNode";

constexpr char kTooManyClosing[] = "JSON parse: too many closing brackets";
constexpr char kUnbalancedQuotes[] = "JSON parse: quotation marks seem to be messed up";
constexpr char kBadEscape[] = "JSON parse: bad escape sequence";
constexpr char kValueOutsideContainer[] = "JSON parse: a named value stands outside every object";
// The limit is spelled out in this text while the parser tests against kMaxJsonDepth, so the two
// have to be changed together.
constexpr char kTextTooDeep[] = "JSON parse: nesting deeper than 512 levels";

srt::String* ToScript(const std::u16string& text)
{
    return srt::StringFromUTF16(text.data(), text.size());
}

// Strips white space from both ends, in place. Text that is all white space moves begin up to end
// and becomes empty.
void Trim(std::u16string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && srt::IsWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && srt::IsWhiteSpace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
}

// Gives the value of one hex digit in either case, so 'B' yields 11, and -1 for anything else,
// which the parser turns into a bad escape error.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Appends text with the seven escapes below, each of which the parser turns back into its
// character. Null text appends nothing, so a value without text is written as an empty pair of
// quotes.
void AppendEscaped(std::u16string& out, const srt::String* text)
{
    if (text == nullptr)
        return;
    const char16_t* p = text->chars();
    for (int32_t i = 0; i < text->length; ++i)
    {
        const char16_t c = p[i];
        switch (c)
        {
        case u'\\':
            out += u"\\\\";
            break;
        case u'"':
            out += u"\\\"";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\b':
            out += u"\\b";
            break;
        case u'\f':
            out += u"\\f";
            break;
        // All other units, non-ASCII ones included, are copied unchanged.
        default:
            out.push_back(c);
            break;
        }
    }
}

// Both writers walk the tree with an explicit stack of their own, so a tree
// built deeper than the parser would accept still writes without exhausting
// the thread's stack.
struct WriteFrame
{
    JsonNode* node;
    int32_t next;  // the next child to write
    int32_t depth; // indentation steps of the node's own prefix
};

void AppendPrefix(std::u16string& out, const std::u16string& prefix, int32_t steps)
{
    out += prefix;
    for (int32_t i = 0; i < steps; ++i)
        out += kIndentStep;
}

// Appends the text of a whole tree to out. An object holding a=[1] gives {"a":["1"]} in compact
// form. Indented, with an empty prefix, "a" stands on its own line after one step, "1" after two,
// and each closing bracket returns to the depth of its own frame. The prefix is put after each
// line break but not before the first line, which the caller has to place.
void WriteTree(std::u16string& out, JsonNode* root, bool indented, const std::u16string& prefix)
{
    std::vector<WriteFrame> stack;
    // Writes a leaf completely, but of a container only the opening bracket; the pushed frame
    // makes the loop below write the children and the closing bracket. A null node writes nothing.
    auto open = [&](JsonNode* node, int32_t depth)
    {
        if (node == nullptr)
            return;
        // The class is compared exactly, not by ancestry, so a class derived from JsonArray would
        // take the last branch and write itself through its own virtual method.
        const srt::Class* k = node->klass;
        if (k == srt::ClassOf<JsonArray>())
        {
            out += kArrayOpen;
            stack.push_back({node, 0, depth});
        }
        else if (k == srt::ClassOf<JsonObject>())
        {
            out += indented ? kIndentedObjectOpen : kCompactObjectOpen;
            stack.push_back({node, 0, depth});
        }
        else if (k == srt::ClassOf<JsonValue>())
        {
            // Values are quoted whatever they hold, so a number 1 comes out as "1". The parser
            // drops the quotes and gets the same text back.
            out += kQuote;
            AppendEscaped(out, static_cast<JsonValue*>(node)->text);
            out += kQuote;
        }
        else if (k == srt::ClassOf<JsonLazyCreator>())
        {
        }
        else if (k == srt::ClassOf<JsonNode>())
            out += kBaseNodeText;
        else
            out += srt::Str(indented ? node->ToIndentedText(ToScript(prefix)) : node->ToCompactText())->chars();
    };
    open(root, 0);
    while (!stack.empty())
    {
        // The top frame is the container being written. It is a reference so that advancing next
        // is kept in the stack.
        WriteFrame& frame = stack.back();
        const bool isArray = frame.node->klass == srt::ClassOf<JsonArray>();
        const int32_t count = frame.node->Count();
        if (frame.next >= count)
        {
            if (indented && count > 0)
            {
                out += kNewline;
                AppendPrefix(out, prefix, frame.depth);
            }
            else if (indented)
            {
                out += kNewline;
                AppendPrefix(out, prefix, frame.depth);
            }
            out += isArray ? (indented ? kIndentedArrayClose : kCompactArrayClose) : kObjectClose;
            stack.pop_back();
            continue;
        }
        // Advanced before the child is opened, so that this container resumes with the following
        // child once the child's own frame is popped. The depth is copied out because the frame
        // may move when the stack grows.
        const int32_t i = frame.next++;
        const int32_t depth = frame.depth;
        if (i > 0)
            out += kItemSeparator;
        if (indented)
        {
            out += kNewline;
            AppendPrefix(out, prefix, depth + 1);
        }
        JsonNode* child;
        if (isArray)
            child = static_cast<JsonArray*>(frame.node)->list->get_Item(i);
        else
        {
            // The key and the child are both fetched by position, so they have to follow the same
            // member order.
            auto* object = static_cast<JsonObject*>(frame.node);
            out += kQuote;
            AppendEscaped(out, object->KeyAt(i));
            out += indented ? kIndentedKeySeparator : kCompactKeySeparator;
            child = object->GetItem(i);
        }
        open(child, depth + 1); // may grow the stack: `frame` is not used after this
    }
}

// Shared entry for both forms. A null prefix counts as an empty one, and the compact form never
// uses it.
srt::String* WriteText(JsonNode* node, bool indented, srt::String* prefix)
{
    std::u16string out;
    std::u16string p;
    if (prefix != nullptr)
        p.assign(prefix->chars(), static_cast<size_t>(prefix->length));
    WriteTree(out, node, indented, p);
    return ToScript(out);
}
} // namespace

srt::String* JsonNode::Escape(srt::String* text)
{
    std::u16string out;
    AppendEscaped(out, text);
    return ToScript(out);
}

// The overrides below all call the same writer with this; the output is chosen by the node's class
// inside WriteTree, not by which override ran.
srt::String* JsonNode::ToCompactText_impl()
{
    return WriteText(this, false, nullptr);
}
srt::String* JsonNode::ToIndentedText_impl(srt::String* prefix)
{
    return WriteText(this, true, prefix);
}
srt::String* JsonArray::ToCompactText_impl()
{
    return WriteText(this, false, nullptr);
}
srt::String* JsonArray::ToIndentedText_impl(srt::String* prefix)
{
    return WriteText(this, true, prefix);
}
srt::String* JsonObject::ToCompactText_impl()
{
    return WriteText(this, false, nullptr);
}
srt::String* JsonObject::ToIndentedText_impl(srt::String* prefix)
{
    return WriteText(this, true, prefix);
}
srt::String* JsonValue::ToCompactText_impl()
{
    return WriteText(this, false, nullptr);
}

// Reads the text once, collecting characters in token and, after a colon, the member name in
// tokenName. Brackets and commas turn what was collected into nodes. Null text gives null, and so
// does text without a bracket, such as 5, because only containers set current.
JsonNode* JsonNode::Parse(srt::String* text)
{
    if (text == nullptr)
        return nullptr;
    const char16_t* s = text->chars();
    const int32_t length = text->length;
    // The open containers, in a list the collector sees: a container that was
    // parsed but not attached is held by nothing else.
    auto* stack = kvapi::NewObject<JsonNodeList>();
    stack->ctor();
    JsonNode* current = nullptr;
    std::u16string token;
    std::u16string tokenName;
    // True between two quotes; structural characters then count as plain text.
    bool quoted = false;

    // Adds the collected token to the current container as a value node. An array ignores the
    // name, and an object skips a value that has none. Outside every container a named value is an
    // error and a nameless one is dropped.
    auto addToken = [&](bool trimName)
    {
        if (trimName)
            Trim(tokenName);
        if (current == nullptr)
        {
            if (!tokenName.empty())
                RaiseJsonError(kValueOutsideContainer);
            return;
        }
        if (current->klass == srt::ClassOf<JsonArray>())
            current->Add(FromText(ToScript(token)));
        else if (!tokenName.empty())
            current->Add(ToScript(tokenName), FromText(ToScript(token)));
    };

    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = s[i];
        switch (c)
        {
        case u'{':
        case u'[':
        {
            if (quoted)
            {
                token.push_back(c);
                break;
            }
            // Checked before the new container is pushed, so at most kMaxJsonDepth containers are
            // open at once.
            if (stack->get_Count() >= kMaxJsonDepth)
                RaiseJsonError(kTextTooDeep);
            JsonNode* container;
            if (c == u'{')
            {
                auto* object = kvapi::NewObject<JsonObject>();
                object->ctor();
                container = object;
            }
            else
            {
                auto* array = kvapi::NewObject<JsonArray>();
                array->ctor();
                container = array;
            }
            // Put on the stack before it is attached, so the list already holds it while the key
            // string below is created.
            stack->Add(container);
            if (current != nullptr)
            {
                Trim(tokenName);
                if (current->klass == srt::ClassOf<JsonArray>())
                    current->Add(container);
                else if (!tokenName.empty())
                    current->Add(ToScript(tokenName), container);
            }
            tokenName.clear();
            token.clear();
            current = container;
            break;
        }
        case u'}':
        case u']':
            if (quoted)
            {
                token.push_back(c);
                break;
            }
            if (stack->get_Count() == 0)
                RaiseJsonError(kTooManyClosing);
            // The container leaves the stack first, but current still points to it, so a last
            // value with no comma after it, like the 2 in [1,2], lands in the right place. Either
            // bracket closes the innermost container, whatever its kind.
            stack->RemoveAt(stack->get_Count() - 1);
            if (!token.empty())
                addToken(true);
            tokenName.clear();
            token.clear();
            // Goes back to the parent. When the outermost container closes, current stays on it,
            // and that is the root returned at the end.
            if (stack->get_Count() > 0)
                current = stack->get_Item(stack->get_Count() - 1);
            break;
        case u':':
            if (quoted)
            {
                token.push_back(c);
                break;
            }
            // What was collected so far was the name, and the value starts from an empty token.
            tokenName = token;
            token.clear();
            break;
        case u'"':
            // A quote only switches the mode and is not stored, so "12" and 12 produce the same
            // token.
            quoted = !quoted;
            break;
        case u',':
            if (quoted)
            {
                token.push_back(c);
                break;
            }
            // The token is empty after a nested container, because its closing bracket cleared it;
            // the comma in [[1],2] therefore adds nothing.
            if (!token.empty())
                addToken(false);
            tokenName.clear();
            token.clear();
            break;
        case u'\r':
        case u'\n':
            break;
        case u' ':
        // Blanks outside quotes are dropped even inside a bare word, so a b reads as ab. Line
        // breaks above are dropped inside quotes as well.
        case u'\t':
            if (quoted)
                token.push_back(c);
            break;
        case u'\\':
        {
            // Steps onto the escaped character, so the loop does not see it again and an escaped
            // quote cannot end the string. Outside quotes the pair is skipped.
            ++i;
            if (!quoted)
                break;
            if (i >= length)
                RaiseJsonError(kBadEscape);
            const char16_t e = s[i];
            switch (e)
            {
            case u't':
                token.push_back(u'\t');
                break;
            case u'r':
                token.push_back(u'\r');
                break;
            case u'n':
                token.push_back(u'\n');
                break;
            case u'b':
                token.push_back(u'\b');
                break;
            case u'f':
                token.push_back(u'\f');
                break;
            case u'u':
            {
                // Makes sure that all four digits lie within the text before they are read.
                if (length - i - 1 < 4)
                    RaiseJsonError(kBadEscape);
                int32_t unit = 0;
                for (int32_t k = 1; k <= 4; ++k)
                {
                    const int d = HexDigit(s[i + k]);
                    if (d < 0)
                        RaiseJsonError(kBadEscape);
                    // Builds one UTF-16 unit from the left: 0041 runs 0, 0, 4, 65 and gives A. A
                    // character beyond 16 bits takes two such escapes, one for each surrogate.
                    unit = unit * 16 + d;
                }
                token.push_back(static_cast<char16_t>(unit));
                i += 4;
                break;
            }
            // Covers the quote, the backslash and the slash, which stand for themselves; an
            // unknown letter is kept as well.
            default:
                token.push_back(e);
                break;
            }
            break;
        }
        default:
            token.push_back(c);
            break;
        }
    }
    if (quoted)
        RaiseJsonError(kUnbalancedQuotes);
    return current;
}
} // namespace kvjson
