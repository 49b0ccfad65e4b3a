#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

namespace KavelEngine
{
// The engine's own exception kind. It derives from the general exception
// class, not the system one. The core library's exception keeps no result
// code, so this class keeps its own.
struct KavelException : srt::Exception
{
    KV_CLASS(KavelException);

    static constexpr int32_t kResultCode = static_cast<int32_t>(0x80004003u);

    int32_t _HResult;

    void ctor();
    void ctor_message(srt::String* message);
    void ctor_message_inner(srt::String* message, srt::Exception* innerException);
    int32_t get_HResult() const { return _HResult; }
};
} // namespace KavelEngine
