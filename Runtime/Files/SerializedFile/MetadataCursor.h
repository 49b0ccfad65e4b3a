#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads the fields of a serialized file's metadata block from memory. Every
// read checks that the field lies inside the block; the first one that does
// not fails the cursor, and a failed cursor reads nothing more. Numbers are
// reversed when the block is big-endian.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* begin, const uint8_t* end, bool swap)
        : m_Begin(begin), m_Position(begin), m_End(end), m_Swap(swap)
    {
    }

    bool Failed() const { return m_Failed; }
    bool Swap() const { return m_Swap; }
    const uint8_t* Position() const { return m_Position; }
    const uint8_t* End() const { return m_End; }
    size_t BytesLeft() const { return static_cast<size_t>(m_End - m_Position); }
    void SetPosition(const uint8_t* p) { m_Position = p; }

    // A number of 1, 2, 4 or 8 bytes; leaves value untouched on failure.
    template <class T> bool Read(T& value)
    {
        if (!Has(sizeof(T)))
            return false;
        std::memcpy(&value, m_Position, sizeof(T));
        if (m_Swap)
            value = Reverse(value);
        m_Position += sizeof(T);
        return true;
    }

    bool ReadBytes(void* destination, size_t n)
    {
        if (!Has(n))
            return false;
        // An empty destination may be null.
        if (n != 0)
            std::memcpy(destination, m_Position, n);
        m_Position += n;
        return true;
    }

    bool Skip(size_t n)
    {
        if (!Has(n))
            return false;
        m_Position += n;
        return true;
    }

    // A NUL-terminated string inside the block; text points into the block.
    bool ReadString(const char*& text, size_t& length)
    {
        if (m_Failed)
            return false;
        // An empty rest may have no address at all: memchr must not see it.
        if (BytesLeft() == 0)
            return Fail();
        const void* nul = std::memchr(m_Position, 0, BytesLeft());
        if (nul == nullptr)
            return Fail();
        text = reinterpret_cast<const char*>(m_Position);
        length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - m_Position);
        m_Position += length + 1;
        return true;
    }

    // To the next multiple of 4 counted from the block start.
    bool Align4()
    {
        const size_t offset = static_cast<size_t>(m_Position - m_Begin);
        return Skip(((offset + 3) & ~size_t(3)) - offset);
    }

    bool Fail()
    {
        m_Failed = true;
        return false;
    }

    template <class T> static T Reverse(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
        {
            const uint8_t t = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = t;
        }
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    bool Has(size_t n)
    {
        if (m_Failed)
            return false;
        if (n > BytesLeft())
            return Fail();
        return true;
    }

    const uint8_t* m_Begin;
    const uint8_t* m_Position;
    const uint8_t* m_End;
    bool m_Swap;
    bool m_Failed = false;
};
