#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <cstdint>

// An immutable string held by one pointer. A common type-tree name points into
// the static common-string block and costs nothing; any other text lives in a
// reference-counted heap block [count u32][label u32][characters][NUL] that
// copies share. A value is not shared between threads without its owner's
// synchronization; the counts themselves are atomic.
class ConstantString
{
public:
    ConstantString() = default;
    ConstantString(const char* text, MemLabelId label) { Create(text, label); }
    ConstantString(const ConstantString& other) { Assign(other); }
    ConstantString& operator=(const ConstantString& other)
    {
        Assign(other);
        return *this;
    }
    ~ConstantString() { Release(); }

    // Releases the current value, then interns the text: a common name points
    // into the block, any other text gets a heap block with count 1 and the
    // label. A null text is a caller error: it is logged and gives the empty string.
    void Create(const char* text, MemLabelId label);
    void CreateEmpty();
    void Assign(const ConstantString& other);

    // Null for a value never created.
    const char* c_str() const { return m_Buffer; }
    bool IsHeapString() const;

private:
    void Release();

    const char* m_Buffer = nullptr;
};

namespace ConstantStringPool
{
// Null for null; the text itself when it points into the common block; else
// the block's entry with equal characters, or null.
const char* Find(const char* text);
} // namespace ConstantStringPool

// The same lookup under the name the serialization code uses.
inline const char* FindCommonString(const char* text)
{
    return ConstantStringPool::Find(text);
}

// The ELF (PJW) hash over the characters taken as signed bytes.
uint32_t ConstantStringHash(const char* text);
