#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
// The engine's 128-bit hash of asset contents and versions, word 0 first; it
// crosses to the engine as these four words unchanged.
struct Hash128
{
    KV_CLASS(Hash128);

    uint32_t m_Word0;
    uint32_t m_Word1;
    uint32_t m_Word2;
    uint32_t m_Word3;

    void ctor(uint32_t u32_0, uint32_t u32_1, uint32_t u32_2, uint32_t u32_3)
    {
        m_Word0 = u32_0;
        m_Word1 = u32_1;
        m_Word2 = u32_2;
        m_Word3 = u32_3;
    }
    // 32 lowercase hex digits of the bytes in memory order.
    srt::String* ToString() const;
    // Only a boxed hash can be equal.
    bool Equals(srt::Object* obj) const;
    int32_t GetHashCode() const { return static_cast<int32_t>(m_Word0 ^ m_Word1 ^ m_Word2 ^ m_Word3); }
    static bool op_Equality(Hash128 a, Hash128 b)
    {
        return a.m_Word0 == b.m_Word0 && a.m_Word1 == b.m_Word1 && a.m_Word2 == b.m_Word2 && a.m_Word3 == b.m_Word3;
    }

    // Binding.
    static srt::String* Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);
};
static_assert(sizeof(Hash128) == 16);

// The plain object stack the immediate-mode GUI keeps nested state in.
struct ObjectStack : srt::Stack
{
    KV_CLASS(ObjectStack);
    void ctor() { srt::Stack::ctor(); }
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterHashAndStackTypes(srt::ImageBuilder& image);
} // namespace kvapi
