#pragma once

#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>

// Handles of the script runtime as engine code sees them. They are owned by
// the runtime; engine code never frees them except through the access layer.
namespace srt
{
struct Class;
struct Method;
struct Field;
struct Type;
struct Image;
struct Domain;
struct Thread;
struct LivenessState;
} // namespace srt

using ScriptingMethodPtr = const srt::Method*;
using ScriptingFieldPtr = const srt::Field*;
using ScriptingTypePtr = const srt::Type*;
using ScriptingImagePtr = const srt::Image*;
using ScriptingDomainPtr = srt::Domain*;
using ScriptingThreadPtr = srt::Thread*;
// Strings, arrays and exceptions are managed objects too.
using ScriptingStringPtr = ScriptingObjectPtr;
using ScriptingArrayPtr = ScriptingObjectPtr;
using ScriptingExceptionPtr = ScriptingObjectPtr;

// The collector has a single generation.
constexpr int32_t ScriptingGCMaxGeneration = 0;
