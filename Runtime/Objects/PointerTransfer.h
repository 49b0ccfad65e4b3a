#pragma once

// Object pointers transferred as references, for the .cpp files of classes
// that hold other objects by pointer (game objects, components, transforms).

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferFunctions.h"

// Whether the transfer hands references back for the pointers: every read,
// and a remap pass that writes back.
template <class TransferFunction> bool StoresReferencesBack(const TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        return true;
    else if constexpr (TransferFunction::IsRemapping())
        return transfer.IsWritingBack();
    else
        return false;
}

// The object of a reference the transfer produced, or null when it is none
// or not a T. A read on the loading thread resolves without reading the
// target; a remapped reference goes through the default dereference.
template <class T, class TransferFunction>
T* ResolveTransferredReference(const PPtr<T>& reference, const TransferFunction&, bool loadingThread)
{
    if constexpr (TransferFunction::IsReading())
        return PPtr<T>::Cast(Object::ResolveReadReference(reference.GetInstanceID(), loadingThread));
    else
        return reference.Dereference();
}

// One pointer as one reference field.
template <class T, class TransferFunction>
void TransferPointer(T*& pointer, const char* name, uint32_t metaFlags, TransferFunction& transfer,
                     bool loadingThread)
{
    PPtr<T> reference(pointer);
    transfer.Transfer(reference, name, metaFlags);
    if (StoresReferencesBack(transfer))
        pointer = ResolveTransferredReference(reference, transfer, loadingThread);
}
