/*
 * Builds the engine's exception in three forms that run the base message constructor and then set
 * this class's result code, and registers them with the script runtime under the general exception
 * class.
 */
#include "ScriptAPI/Core/KavelException.h"

namespace KavelEngine
{
void KavelException::ctor()
{
    srt::Exception::ctor_message(srt::StringNew("A Kavel engine error occurred."));
    _HResult = kResultCode;
}

void KavelException::ctor_message(srt::String* message)
{
    srt::Exception::ctor_message(message);
    _HResult = kResultCode;
}

void KavelException::ctor_message_inner(srt::String* message, srt::Exception* innerException)
{
    // The base constructor gets only the message, so the inner exception goes straight into its
    // field.
    srt::Exception::ctor_message(message);
    _innerException = innerException;
    _HResult = kResultCode;
}

void KavelException::RegisterClass(srt::ClassBuilder<KavelException>& c)
{
    c.extends<srt::Exception>().flags(srt::TypeSerializable);
    c.field<&KavelException::_HResult>("_HResult", srt::Private);
    c.constructor<&KavelException::ctor>();
    c.constructor<&KavelException::ctor_message>();
    c.constructor<&KavelException::ctor_message_inner>();
    c.method<&KavelException::get_HResult>("get_HResult");
}
} // namespace KavelEngine
