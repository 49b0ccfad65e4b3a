#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstddef>
#include <functional>

// The two member annotations the engine API puts on its own members: the
// deprecation mark with its text, and the documented defaults of a method's
// trailing parameters. Nothing reads them at run time; they are registered
// with the method records as factories, as every annotation is.
namespace kvapi
{
// The class library's deprecation mark ("System.ObsoleteAttribute").
struct ObsoleteAttribute : srt::Attribute_
{
    KV_CLASS(ObsoleteAttribute);
    srt::String* _message;
    bool _error;

    void ctor(srt::String* message) { _message = message; }
    srt::String* get_Message() { return _message; }
    bool get_IsError() { return _error; }
};

// A factory for a deprecation mark with `message`.
std::function<srt::Object*()> ObsoleteFactory(const char* message);

// Puts one default-value annotation per text on the method, in the order of
// the trailing parameters they document. The runtime keeps no records of
// single parameters, so the method carries them.
void AddDefaultArguments(srt::MemberBuilder<srt::Method> method, const char* const* texts, size_t count);
template <size_t N>
void AddDefaultArguments(srt::MemberBuilder<srt::Method> method, const char* const (&texts)[N])
{
    AddDefaultArguments(method, texts, N);
}

void RegisterMemberAnnotationTypes(srt::ImageBuilder& image);
} // namespace kvapi
