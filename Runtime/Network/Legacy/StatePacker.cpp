/*
 * Moves values between a bit stream and variables, in one direction per packer. Under delta each
 * value is compared with the one at the same place in a prior byte record, and a new record is
 * built alongside for the next message. The records carry no field names, so both ends must make
 * the same Serialize calls in the same order. Failures do not stop the packing; they clear
 * m_ReadOk or m_WriteOk for the caller to ask about.
 */
#include "Runtime/Network/Legacy/StatePacker.h"

#include "Platform/NetworkingKit/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cmath>
#include <cstring>

// A null prior gets size 0, so reads from it give default values. The packer keeps the pointers
// and the stream reference, so all of them must outlive it.
StatePacker::StatePacker(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* prior,
                         int32_t priorSize, bool reading)
    : m_Stream(stream), m_Prior(prior), m_PriorSize(prior != nullptr ? priorSize : 0), m_NewState(newState),
      m_IsReading(reading)
{
}

StatePacker::StatePacker(netkit::BitStream& stream, bool reading) : m_Stream(stream), m_IsReading(reading) {}

// The position advances even when the value lies outside the record, so later reads stay in step.
// In a 6-byte record the first int32_t is read from 0 to 3, and the second would end at 8 and
// gives 0.
template <class T> T StatePacker::ReadPrior()
{
    T value{};
    if (m_PriorReadPosition >= 0 && m_PriorReadPosition + int32_t(sizeof(T)) <= m_PriorSize)
        std::memcpy(&value, m_Prior + m_PriorReadPosition, sizeof(T));
    m_PriorReadPosition += int32_t(sizeof(T));
    return value;
}

// The record holds a text as an int32_t length and its bytes. A length that runs past the end
// gives an empty text.
std::string StatePacker::ReadPriorText()
{
    const int32_t length = ReadPrior<int32_t>();
    std::string text;
    if (length > 0 && m_PriorReadPosition + length <= m_PriorSize && m_PriorReadPosition <= m_PriorSize)
        text.assign(reinterpret_cast<const char*>(m_Prior + m_PriorReadPosition), size_t(length));
    if (length > 0)
        m_PriorReadPosition += length;
    return text;
}

// Copies raw bytes, so T must be trivially copyable, and m_NewState must be set: callers come here
// only under delta.
template <class T> void StatePacker::Append(const T& value)
{
    const size_t end = size_t(m_NewStatePosition) + sizeof(T);
    if (m_NewState->size() < end)
        m_NewState->resize(end);
    std::memcpy(m_NewState->data() + m_NewStatePosition, &value, sizeof(T));
    m_NewStatePosition += int32_t(sizeof(T));
}

void StatePacker::AppendText(const std::string& text)
{
    Append(static_cast<int32_t>(text.size()));
    const size_t end = size_t(m_NewStatePosition) + text.size();
    if (m_NewState->size() < end)
        m_NewState->resize(end);
    if (!text.empty())
        std::memcpy(m_NewState->data() + m_NewStatePosition, text.data(), text.size());
    m_NewStatePosition += int32_t(text.size());
}

// One value with a change bit under delta, plain otherwise. `write` puts the
// wire form; `read` gets it and answers false on a failed read.
template <class T, class Equal, class Write, class Read>
void StatePacker::SerializeValue(T& value, Equal equal, Write write, Read read)
{
    if (!HasDelta())
    {
        if (m_IsReading)
        {
            if (!read(value))
                m_ReadOk = false;
        }
        else
        {
            write(value);
            m_IsDifferent = true;
        }
        return;
    }
    // Read in both directions, since it also moves the prior position to the next value.
    const T prior = ReadPrior<T>();
    if (m_IsReading)
    {
        T result = prior;
        bool changed = false;
        // When the stream has run out, the prior value stands in and goes into the new record,
        // which keeps the record's layout whole.
        if (m_Stream.GetNumberOfUnreadBits() == 0)
            m_ReadOk = false;
        else if (m_Stream.ReadBit(changed) && changed)
        {
            T fresh = prior;
            if (read(fresh))
                result = fresh;
            else
                m_ReadOk = false;
        }
        value = result;
        Append(result);
        return;
    }
    if (equal(value, prior))
    {
        m_Stream.WriteBit(false);
        // Stores the prior and not the current value, because the receiver still holds the prior.
        // With a tolerance of 1e-5 and a drift of 6e-6 per message, the second message sees 1.2e-5
        // and sends. Storing the drifted value would hide a slow movement for good.
        Append(prior);
        return;
    }
    m_Stream.WriteBit(true);
    write(value);
    Append(value);
    m_IsDifferent = true;
}

// The value itself takes one bit, as a change bit would, so it is written every time and the prior
// only decides whether the state differs. In the record it takes a whole byte.
void StatePacker::Serialize(bool& value)
{
    const bool prior = HasDelta() ? ReadPrior<uint8_t>() != 0 : false;
    if (m_IsReading)
    {
        bool bit = prior;
        if (!m_Stream.ReadBit(bit))
        {
            m_ReadOk = false;
            bit = prior;
        }
        value = bit;
    }
    else
    {
        m_Stream.WriteBit(value);
        if (!HasDelta() || value != prior)
            m_IsDifferent = true;
    }
    if (HasDelta())
        Append(static_cast<uint8_t>(value ? 1 : 0));
}

void StatePacker::Serialize(uint8_t& value)
{
    SerializeValue(
        value, [](uint8_t a, uint8_t b) { return a == b; }, [this](uint8_t v) { m_Stream.WriteUInt8(v); },
        [this](uint8_t& v) { return m_Stream.ReadUInt8(v); });
}

void StatePacker::Serialize(int16_t& value)
{
    SerializeValue(
        value, [](int16_t a, int16_t b) { return a == b; }, [this](int16_t v) { m_Stream.WriteInt16(v); },
        [this](int16_t& v) { return m_Stream.ReadInt16(v); });
}

void StatePacker::Serialize(int32_t& value)
{
    SerializeValue(
        value, [](int32_t a, int32_t b) { return a == b; }, [this](int32_t v) { m_Stream.WriteInt32(v); },
        [this](int32_t& v) { return m_Stream.ReadInt32(v); });
}

void StatePacker::Serialize(float& value, float maxDelta)
{
    // The tolerance matters only under delta. A NaN fails the comparison and so is sent as changed
    // each time.
    SerializeValue(
        value, [maxDelta](float a, float b) { return std::fabs(a - b) <= maxDelta; },
        [this](float v) { m_Stream.WriteFloat(v); }, [this](float& v) { return m_Stream.ReadFloat(v); });
}

// Each component has its own change bit: when only y moved, the stream gets 0, then 1 and the
// float, then 0.
void StatePacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

// Compared by component, so a quaternion and its negation count as different although they are the
// same rotation.
void StatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    SerializeValue(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [this](const NetworkViewID& v) {
            if (!v.Pack(m_Stream))
            {
                LogMessage(("Network view id " + v.ToString() + " is too large to be sent").c_str(), 0, __FILE__,
                           __LINE__, kLogModeError);
                // The change bit may already be in the stream by now, so the message is unusable;
                // PackState sees the flag and answers false.
                m_WriteOk = false;
            }
        },
        [this](NetworkViewID& v) { return v.Unpack(m_Stream); });
}

// Follows the scheme of SerializeValue, written out separately because a text has no fixed size in
// the record.
void StatePacker::Serialize(std::string& value)
{
    if (!HasDelta())
    {
        if (m_IsReading)
        {
            if (!netkit::DecodeString(value, m_Stream))
            {
                // Without delta there is no prior to fall back on, so a failed read gives an empty
                // text.
                value.clear();
                m_ReadOk = false;
            }
        }
        else
        {
            if (!netkit::EncodeString(value, m_Stream))
            {
                LogMessage("A text of more than 4096 characters cannot be sent", 0, __FILE__, __LINE__,
                           kLogModeError);
                m_WriteOk = false;
            }
            m_IsDifferent = true;
        }
        return;
    }
    const std::string prior = ReadPriorText();
    if (m_IsReading)
    {
        std::string result = prior;
        bool changed = false;
        if (m_Stream.GetNumberOfUnreadBits() == 0)
            m_ReadOk = false;
        else if (m_Stream.ReadBit(changed) && changed)
        {
            // Decoded into a separate text, so that a failed read leaves the prior in result.
            std::string fresh;
            if (netkit::DecodeString(fresh, m_Stream))
                result = fresh;
            else
                m_ReadOk = false;
        }
        value = result;
        AppendText(result);
        return;
    }
    if (value == prior)
    {
        m_Stream.WriteBit(false);
        AppendText(prior);
        return;
    }
    m_Stream.WriteBit(true);
    if (!netkit::EncodeString(value, m_Stream))
    {
        LogMessage("A text of more than 4096 characters cannot be sent", 0, __FILE__, __LINE__, kLogModeError);
        m_WriteOk = false;
    }
    AppendText(value);
    m_IsDifferent = true;
}

// Uses neither the prior record nor the new one, even under delta: the bytes go out whole, and
// writing them always marks the state as different. The length is not sent, so the reader must
// already know it.
void StatePacker::SerializeBytes(uint8_t* data, size_t length)
{
    if (m_IsReading)
    {
        if (!m_Stream.ReadBytes(data, length))
            m_ReadOk = false;
    }
    else
    {
        m_Stream.WriteBytes(data, length);
        m_IsDifferent = true;
    }
}
