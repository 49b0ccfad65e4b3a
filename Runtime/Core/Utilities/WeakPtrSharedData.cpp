/*
 * Defines the destructor out of line, giving the class's vtable a single home.
 */
#include "Runtime/Core/Utilities/WeakPtrSharedData.h"

WeakPtrSharedData::~WeakPtrSharedData() = default;
