/*
 * Parses XML text with pugixml and copies the result into managed nodes, after which the pugixml
 * tree is dropped. LoadXml checks the parse, XmlCopyNode copies the root recursively, and
 * XmlNewList turns each set of children into a managed list. Text nodes carry a value while
 * elements leave it null; SelectSingleNode relies on that difference, and get_InnerText gathers
 * the values.
 */
#include "Game/Util/XmlDocument.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace kvgame
{
namespace
{
// The array is sized exactly to the input, so changing the children means building a new list. An
// empty vector gives an empty list, not null.
XmlNodeList* XmlNewList(const std::vector<XmlNode*>& nodes)
{
    auto* list = kvapi::NewObject<XmlNodeList>();
    list->nodes = srt::Array<XmlNode*>::New(static_cast<intptr_t>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        list->nodes->data()[i] = nodes[i];
    return list;
}

// Elements and text (plain and CDATA) cross into the managed tree; comments,
// processing instructions and declarations do not.
XmlNode* XmlCopyNode(const pugi::xml_node& source)
{
    auto* node = kvapi::NewObject<XmlNode>();
    if (source.type() == pugi::node_pcdata || source.type() == pugi::node_cdata)
    {
        node->name = srt::StringNew("#text");
        node->value = srt::StringNew(source.value());
        // A text node gets an empty list too, so a caller can walk childNodes without a null test.
        node->childNodes = XmlNewList({});
        return node;
    }
    node->name = srt::StringNew(source.name());
    std::vector<XmlNode*> children;
    // An element holding the text "x", a comment and an element b ends up with two children, the
    // "#text" node and b. Children are copied first because the list needs its final size.
    for (const pugi::xml_node& child : source.children())
        if (child.type() == pugi::node_element || child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            children.push_back(XmlCopyNode(child));
    node->childNodes = XmlNewList(children);
    return node;
}

void XmlAppendText(XmlNode* node, std::string& out)
{
    // The node's own value goes before its children, which gives document order: "x", then an
    // element holding "y", then "z" yields "xyz".
    if (node->value != nullptr)
        out += srt::StringToUTF8(node->value);
    XmlNodeList* children = node->childNodes;
    for (int32_t i = 0; children != nullptr && i < children->get_Count(); ++i)
        XmlAppendText(children->Item(i), out);
}
} // namespace

srt::String* XmlNode::get_InnerText()
{
    std::string text;
    XmlAppendText(this, text);
    return srt::StringNew(text.c_str());
}

XmlNode* XmlNode::SelectSingleNode(srt::String* elementName)
{
    const std::string wanted = srt::StringToUTF8(srt::Checked(elementName));
    for (int32_t i = 0; childNodes != nullptr && i < childNodes->get_Count(); ++i)
    {
        XmlNode* child = childNodes->Item(i);
        // The null value test skips text nodes, so asking for "#text" finds nothing. Only direct
        // children are compared, not deeper descendants.
        if (child->value == nullptr && srt::StringToUTF8(child->name) == wanted)
            return child;
    }
    return nullptr;
}

XmlNode* XmlNodeList::Item(int32_t index)
{
    return index >= 0 && index < get_Count() ? nodes->data()[index] : nullptr;
}

void XmlDocument::ctor()
{
    // Gives an unloaded document an empty child list, so searching it returns null.
    name = srt::StringNew("#document");
    childNodes = XmlNewList({});
}

void XmlDocument::LoadXml(srt::String* xml)
{
    const std::string text = srt::StringToUTF8(srt::Checked(xml));
    pugi::xml_document parsed;
    // The default options discard text made only of whitespace, so indentation between elements
    // produces no text nodes.
    const pugi::xml_parse_result result =
        parsed.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // This check comes before either member is assigned, which is what preserves the earlier tree
    // when the new text is rejected.
    if (!result || parsed.document_element().empty())
    {
        const std::string message = std::string("The XML text is not well-formed at offset ") +
                                    std::to_string(result.offset) + ": " +
                                    (result ? "no root element" : result.description());
        srt::RaiseArgument(message.c_str());
    }
    // The copy must be made while `parsed` is alive, since the pugixml nodes belong to it. Only
    // the root element is taken, so childNodes holds exactly one entry, the same object as
    // documentElement.
    XmlNode* root = XmlCopyNode(parsed.document_element());
    childNodes = XmlNewList({root});
    documentElement = root;
}

void XmlNode::RegisterClass(srt::ClassBuilder<XmlNode>& c)
{
    c.field<&XmlNode::name>("name", srt::Private);
    c.field<&XmlNode::value>("value", srt::Private);
    c.field<&XmlNode::childNodes>("childNodes", srt::Private);
    c.method<&XmlNode::get_Name>("get_Name");
    c.method<&XmlNode::get_ChildNodes>("get_ChildNodes");
    c.method<&XmlNode::get_InnerText>("get_InnerText");
    c.method<&XmlNode::SelectSingleNode>("SelectSingleNode");
}
void XmlNodeList::RegisterClass(srt::ClassBuilder<XmlNodeList>& c)
{
    c.field<&XmlNodeList::nodes>("nodes", srt::Private);
    c.method<&XmlNodeList::get_Count>("get_Count");
    c.method<&XmlNodeList::Item>("Item");
}
void XmlDocument::RegisterClass(srt::ClassBuilder<XmlDocument>& c)
{
    // The inherited SelectSingleNode sees only the root element when called on the document; to
    // find the root's children, call it on documentElement.
    c.extends<XmlNode>();
    c.field<&XmlDocument::documentElement>("documentElement", srt::Private);
    c.constructor<&XmlDocument::ctor>();
    c.method<&XmlDocument::LoadXml>("LoadXml");
    c.method<&XmlDocument::get_DocumentElement>("get_DocumentElement");
}

void RegisterXmlTypes(srt::ImageBuilder& image)
{
    image.add<XmlNode>("", "XmlNode");
    image.add<XmlNodeList>("", "XmlNodeList");
    image.add<XmlDocument>("", "XmlDocument");
}
} // namespace kvgame
