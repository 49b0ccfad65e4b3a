/*
 * Gives the 128-bit hash its text, its boxed equality and its class record, and registers a plain
 * object stack type beside it. The engine writes the text from the four words, while equality
 * compares the words here.
 */
#include "ScriptAPI/Diagnostics/Hash128.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
srt::String* Hash128::ToString() const
{
    return Internal_Hash128ToString(m_Word0, m_Word1, m_Word2, m_Word3);
}

bool Hash128::Equals(srt::Object* obj) const
{
    // The order matters: null is ruled out before klass is read, and the class is matched before
    // the object is unboxed as four words.
    return obj != nullptr && obj->klass == srt::ClassOf<Hash128>() && op_Equality(*this, srt::Unbox<Hash128>(obj));
}

srt::String* Hash128::Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3)
{
    return kvapi::FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (uint32_t, uint32_t, uint32_t, uint32_t),
                   "KavelEngine.Hash128::Internal_Hash128ToString(System.UInt32,System.UInt32,System.UInt32,"
                   "System.UInt32)")(d0, d1, d2, d3));
}

void Hash128::RegisterClass(srt::ClassBuilder<Hash128>& c)
{
    c.field<&Hash128::m_Word0>("m_Word0", srt::Private);
    c.field<&Hash128::m_Word1>("m_Word1", srt::Private);
    c.field<&Hash128::m_Word2>("m_Word2", srt::Private);
    c.field<&Hash128::m_Word3>("m_Word3", srt::Private);
    c.constructor<&Hash128::ctor>();
    c.virtual_method<&Hash128::ToString>("ToString");
    c.virtual_method<&Hash128::Equals>("Equals");
    c.virtual_method<&Hash128::GetHashCode>("GetHashCode");
}

void ObjectStack::RegisterClass(srt::ClassBuilder<ObjectStack>& c)
{
    // Only the constructor is added; the stack's behaviour comes from the base class.
    c.extends<srt::Stack>();
    c.constructor<&ObjectStack::ctor>();
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterHashAndStackTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::Hash128>("KavelEngine", "Hash128");
    image.add<KavelEngine::ObjectStack>("KavelEngine", "ObjectStack");
}
} // namespace kvapi
