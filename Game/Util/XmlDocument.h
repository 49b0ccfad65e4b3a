#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace kvgame
{
struct XmlNodeList;

// The slice of an XML document model the game reads: elements with their
// names and children, and the text nodes beneath them. The parsed tree is
// held in managed objects, so a document needs no native clean-up.
struct XmlNode : srt::Object
{
    KV_CLASS(XmlNode);
    srt::String* name;  // an element's name; "#text" for text
    srt::String* value; // a text node's text
    XmlNodeList* childNodes;

    srt::String* get_Name() { return name; }
    XmlNodeList* get_ChildNodes() { return childNodes; }
    // The text of every text node below, in document order.
    srt::String* get_InnerText();
    // The first child element of that name; null when there is none.
    XmlNode* SelectSingleNode(srt::String* elementName);
};

struct XmlNodeList : srt::Object
{
    KV_CLASS(XmlNodeList);
    srt::Array<XmlNode*>* nodes;

    int32_t get_Count() { return nodes != nullptr ? nodes->Length() : 0; }
    // Null past the end, as the document model's lists answer.
    XmlNode* Item(int32_t index);
};

struct XmlDocument : XmlNode
{
    KV_CLASS(XmlDocument);
    XmlNode* documentElement;

    void ctor();
    // Parses the whole text; text that is not well-formed raises
    // ArgumentException naming where it stopped, and leaves the document as
    // it was.
    void LoadXml(srt::String* xml);
    XmlNode* get_DocumentElement() { return documentElement; }
};

void RegisterXmlTypes(srt::ImageBuilder& image);
} // namespace kvgame
