#pragma once

#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <set>

// Receives every reference a remap transfer visits, with the field's meta
// flags, and answers the id to store back.
class GenerateIDFunctor
{
public:
    virtual InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

// Visits the object references a transfer function names, with no data
// stream. Fields that cannot hold references are not visited.
class PointerRemapTransfer : public TransferBase
{
public:
    static constexpr bool IsRemapping() { return true; }

    // With writeBack, the functor's answer replaces each reference.
    PointerRemapTransfer(uint32_t flags, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWritingBack() const { return m_WriteBack; }

    // Pushes flags ORed with the current ones.
    void PushMetaFlag(uint32_t metaFlags);
    void PopMetaFlag();
    uint32_t GetMetaFlags() const { return m_MetaFlags; }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        (void)name;
        if constexpr (SerializeTraits<T>::kMightContainReferences)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }

    template <class T> void TransferBasicData(T&) {}

    template <class C> void TransferSTLStyleArray(C& data, uint32_t)
    {
        using Traits = ContainerTraits<C>;
        using Element = typename Traits::Element;
        if constexpr (SerializeTraits<Element>::kMightContainReferences)
        {
            Element* elements = Traits::Data(data);
            const size_t count = Traits::Size(data);
            for (size_t i = 0; i < count; ++i)
                SerializeTraits<Element>::Transfer(elements[i], *this);
        }
    }

    void TransferPPtr(InstanceID& id);
    void TransferTypeless(int32_t*, const char*, uint32_t = kNoMetaFlags) {}
    void TransferTypelessData(int32_t, const void*) {}

private:
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<uint32_t> m_MetaFlagStack;
    uint32_t m_MetaFlags = 0;
    bool m_WriteBack;
};
