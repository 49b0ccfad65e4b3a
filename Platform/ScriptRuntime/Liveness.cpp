#define GC_THREADS
#include <gc.h>

#include "Platform/ScriptRuntime/Internal.h"

namespace srt
{
struct LivenessState
{
};

LivenessState* LivenessBegin(const Class*, int, LivenessCallback, void*, WorldCallback, WorldCallback)
{
    return nullptr;
}
void LivenessFromRoot(Object*, LivenessState*)
{
}
void LivenessFromStatics(LivenessState*)
{
}
void LivenessEnd(LivenessState*)
{
}
} // namespace srt
