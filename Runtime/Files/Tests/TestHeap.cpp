// The labelled entry points for this suite until the memory manager is linked
// into the foundation library.
#include "Runtime/Core/Tests/FakeMemoryManager.cpp"
