#pragma once

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <cstdint>

namespace kvapi
{
// The runtime answers null when memory ran out; script code sees that as
// System.OutOfMemoryException rather than a null it never expects.
[[noreturn]] inline void RaiseOutOfMemory()
{
    srt::Raise("System", "OutOfMemoryException", "Out of memory.");
}

// A new zeroed object of T's class; its constructor is still to be run.
template <class T> T* NewObject()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    if (object == nullptr)
        RaiseOutOfMemory();
    return object;
}

template <class T> srt::Array<T>* NewArray(intptr_t length)
{
    srt::Array<T>* array = srt::Array<T>::New(length);
    if (array == nullptr)
        RaiseOutOfMemory();
    return array;
}
} // namespace kvapi
