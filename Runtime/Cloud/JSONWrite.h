#pragma once

// A transfer that turns the fields it is shown into a JSON document and
// writes it out as text: the cloud services' small records go out as JSON
// with the same field description they use for binary serialization.

#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace KavelEngine::CloudWebService
{
// Fields carrying this meta flag stay out of the JSON text.
constexpr uint32_t kJsonWriteSkipMetaFlag = 0x80000;

class JSONWrite : public TransferBase
{
public:
    static constexpr bool IsWriting() { return true; }

    explicit JSONWrite(int32_t flags = 0, const char* rootName = nullptr);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    void TransferString(const std::string& value, const char* name, uint32_t metaFlags = 0);
    void TransferUInt32(uint32_t value, const char* name, uint32_t metaFlags = 0);

    // The record types' transfer functions call Transfer on their fields.
    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, std::string>)
            TransferString(data, name, metaFlags);
        else if constexpr (std::is_same_v<std::remove_cv_t<T>, uint32_t>)
            TransferUInt32(data, name, metaFlags);
        else
            static_assert(sizeof(T) == 0, "JSONWrite writes strings and unsigned 32-bit numbers only");
    }

    // Compact text, or pretty text indented by 4 spaces a level; replaces out.
    void OutputToString(std::string& out, bool pretty = false) const;

    const std::string& GetRootName() const { return m_RootName; }

    struct Impl;

protected:
    // Makes new fields go into a fresh value that is neither an object nor
    // an array (what a scalar field's nested transfer would see).
    void EnterScalarNode();

private:
    std::unique_ptr<Impl> m_Impl;
    std::string m_RootName;
};
} // namespace KavelEngine::CloudWebService
