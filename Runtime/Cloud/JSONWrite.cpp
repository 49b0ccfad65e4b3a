#include "Runtime/Cloud/JSONWrite.h"

#include "Runtime/Cloud/JsonDocumentImpl.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Core/Utilities/dynamic_array.h"

#include <vector>

namespace KavelEngine::CloudWebService
{
namespace
{
constexpr size_t kJsonWriteStackCapacity = 64;
} // namespace

struct JSONWrite::Impl
{
    JsonDocument document;
    std::vector<JsonValue> nodeStack;
    dynamic_array<uint32_t> metaFlagStack{kMemTempAlloc};
    JsonValue* currentNode = nullptr;

    JsonPool& Pool() { return document.GetImpl().pool; }
    JsonDom& Dom() { return document.GetImpl().dom; }

    void Append(JsonValue& value, const char* name, uint32_t metaFlags)
    {
        metaFlagStack.push_back(metaFlags != 0 ? metaFlags : metaFlagStack.back());
        if (currentNode->IsObject())
        {
            JsonValue key(name != nullptr ? name : "", Pool());
            currentNode->AddMember(key, value, Pool());
        }
        else if (currentNode->IsArray())
            currentNode->PushBack(value, Pool());
        else
            LogMessage("Unexpected node type.", 0, __FILE__, __LINE__, kLogModeError);
        metaFlagStack.pop_back();
    }
};

JSONWrite::JSONWrite(int32_t flags, const char* rootName)
    : TransferBase(static_cast<uint32_t>(flags)), m_Impl(std::make_unique<Impl>()),
      m_RootName(rootName != nullptr ? rootName : "")
{
    m_Impl->nodeStack.reserve(kJsonWriteStackCapacity);
    m_Impl->metaFlagStack.reserve(kJsonWriteStackCapacity);
    m_Impl->metaFlagStack.push_back(0);
    m_Impl->Dom().SetObject();
    m_Impl->currentNode = &m_Impl->Dom();
}

JSONWrite::~JSONWrite() = default;

void JSONWrite::TransferString(const std::string& value, const char* name, uint32_t metaFlags)
{
    if ((metaFlags & kJsonWriteSkipMetaFlag) != 0)
        return;
    JsonValue text(value.data(), static_cast<rapidjson::SizeType>(value.size()), m_Impl->Pool());
    m_Impl->Append(text, name, metaFlags);
}

void JSONWrite::TransferUInt32(uint32_t value, const char* name, uint32_t metaFlags)
{
    if ((metaFlags & kJsonWriteSkipMetaFlag) != 0)
        return;
    JsonValue number(value);
    m_Impl->Append(number, name, metaFlags);
}

void JSONWrite::OutputToString(std::string& out, bool pretty) const
{
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        m_Impl->Dom().Accept(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        m_Impl->Dom().Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}

void JSONWrite::EnterScalarNode()
{
    // The stack keeps its reserve, so pointers into it stay valid while a
    // record's nesting stays within it.
    m_Impl->nodeStack.emplace_back();
    m_Impl->currentNode = &m_Impl->nodeStack.back();
}
} // namespace KavelEngine::CloudWebService
