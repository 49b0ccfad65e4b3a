#pragma once

// Serializes values into or out of a bit stream. With a new state record
// the values are delta-compressed against the prior record: an unchanged
// value costs one bit, and the record keeps the value last actually sent.

#include "Runtime/Network/Legacy/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
class BitStream;
}
struct Vector3f;
struct Quaternionf;

class StatePacker
{
public:
    StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* prior, int32_t priorSize,
                bool reading);
    StatePacker(netkit::BitStream& stream, bool reading);

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta = 0.0f);
    void Serialize(Vector3f& value, float maxDelta = 0.0f);
    void Serialize(Quaternionf& value, float maxDelta = 0.0f);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Raw bytes, without delta.
    void SerializeBytes(uint8_t* data, size_t length);

    bool IsDifferent() const { return m_IsDifferent; }
    bool IsReadOk() const { return m_ReadOk; }
    bool IsReading() const { return m_IsReading; }
    // False once a value could not be written (a view id that fits no
    // packed form): the state must not be sent.
    bool IsWriteOk() const { return m_WriteOk; }

private:
    template <class T, class Equal, class Write, class Read>
    void SerializeValue(T& value, Equal equal, Write write, Read read);
    template <class T> T ReadPrior();
    std::string ReadPriorText();
    template <class T> void Append(const T& value);
    void AppendText(const std::string& text);
    bool HasDelta() const { return m_NewState != nullptr; }

    netkit::BitStream& m_Stream;
    int32_t m_PriorReadPosition = 0;
    const uint8_t* m_Prior = nullptr;
    int32_t m_PriorSize = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    int32_t m_NewStatePosition = 0;
    bool m_IsDifferent = false;
    bool m_IsReading = false;
    bool m_ReadOk = true;
    bool m_WriteOk = true;
};
