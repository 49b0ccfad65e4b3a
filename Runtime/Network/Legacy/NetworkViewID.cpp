/*
 * Packs a view id into the shortest bit form that holds it and reads it back. The leading bits
 * tell the forms apart, so the limits and widths in Pack and Unpack must change together.
 */
#include "Runtime/Network/Legacy/NetworkViewID.h"

#include "Platform/NetworkingKit/BitStream.h"
#include "Runtime/Core/Strings/Format.h"

// Tries the 16-bit form before the 32-bit one. Scene id 1023 with prefix 2 takes 2 + 4 + 10 bits;
// id 1024 no longer fits 10 bits and takes 3 + 15 + 14.
bool NetworkViewID::Pack(netkit::BitStream& stream) const
{
    if (m_Type == kScene)
    {
        if (m_ID < 1024 && m_LevelPrefix <= 15)
        {
            stream.WriteBits(0, 2);
            stream.WriteBits(m_LevelPrefix, 4);
            stream.WriteBits(m_ID, 10);
            return true;
        }
        if (m_ID <= 16383 && m_LevelPrefix <= 32767)
        {
            stream.WriteBits(0x4, 3); // 1, 0, 0
            stream.WriteBits(m_LevelPrefix, 15);
            stream.WriteBits(m_ID, 14);
            return true;
        }
        return false;
    }
    if (m_Type != kAllocated)
        return false;
    if (m_ID <= 16383)
    {
        stream.WriteBits(0x1, 2); // 0, 1
        stream.WriteBits(m_ID, 14);
        return true;
    }
    if (m_ID <= 536870911)
    {
        stream.WriteBits(0x5, 3); // 1, 0, 1
        stream.WriteBits(m_ID, 29);
        return true;
    }
    return false;
}

bool NetworkViewID::Unpack(netkit::BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool wide, allocated;
    stream.ReadBit(wide);
    if (wide)
    {
        bool sixtyFour;
        stream.ReadBit(sixtyFour);
        if (sixtyFour)
            return stream.IgnoreBits(62);
        if (stream.GetNumberOfUnreadBits() < 30)
            return false;
    }
    // The field widths of the 16- and 32-bit forms.
    stream.ReadBit(allocated);
    // An allocated id has no prefix on the wire, and m_LevelPrefix keeps the zero from the reset.
    m_Type = allocated ? kAllocated : kScene;
    if (allocated)
        stream.ReadBits(m_ID, wide ? 29 : 14);
    else
    {
        stream.ReadBits(m_LevelPrefix, wide ? 15 : 4);
        stream.ReadBits(m_ID, wide ? 14 : 10);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    if (m_Type == kScene)
        return FormatString("SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    return FormatString("AllocatedID: %u", m_ID);
}
