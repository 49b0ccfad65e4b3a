#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialization/SerializeTraits.h"

// A persistent reference to an object of class T: its instance id. Reading it
// looks the id up in the instance-id map and, for a persistent object that is
// not in memory, loads it through the persistent manager. An object of
// another class reads as null.
template <class T> class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(InstanceID id) : m_InstanceID(id) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }

    T* Dereference() const { return Cast(Object::IDToPointer(m_InstanceID)); }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    // The object when its class derives from T, else null.
    static T* Cast(Object* object)
    {
        if constexpr (T::kClassID == Object::kClassID)
            return object;
        else
            return object != nullptr && object->IsDerivedFrom(T::kClassID) ? static_cast<T*>(object) : nullptr;
    }

private:
    InstanceID m_InstanceID = 0;
};

// Stored as a file id and a path id; the transfer kind converts the instance id.
template <class T> struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString()
    {
        static const char* const name = MakePPtrTypeString(T::GetClassStringStatic());
        return name;
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = true;
    // SInt32 file id and SInt64 path id.
    static constexpr size_t kMinimumSerializedSize = 12;

    template <class TransferFunction> static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        InstanceID id = data.GetInstanceID();
        transfer.TransferPPtr(id);
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
            data.SetInstanceID(id);
    }
};
