#include "ScriptAPI/Physics/MemberAnnotations.h"

#include "ScriptAPI/Diagnostics/Annotations.h"

#include <string>

namespace kvapi
{
std::function<srt::Object*()> ObsoleteFactory(const char* message)
{
    return AttributeFactory<ObsoleteAttribute>(message);
}

void AddDefaultArguments(srt::MemberBuilder<srt::Method> method, const char* const* texts, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        method.attribute<KavelEngine::DefaultArgumentAttribute>(
            AttributeFactory<KavelEngine::DefaultArgumentAttribute>(texts[i]));
}

void ObsoleteAttribute::RegisterClass(srt::ClassBuilder<ObsoleteAttribute>& c)
{
    c.extends<srt::Attribute_>();
    c.flags(srt::TypeSealed);
    c.field<&ObsoleteAttribute::_message>("_message", srt::Private);
    c.field<&ObsoleteAttribute::_error>("_error", srt::Private);
    c.constructor<&ObsoleteAttribute::ctor>();
    c.method<&ObsoleteAttribute::get_Message>("get_Message");
    c.method<&ObsoleteAttribute::get_IsError>("get_IsError");
}

void RegisterMemberAnnotationTypes(srt::ImageBuilder& image)
{
    image.add<ObsoleteAttribute>("System", "ObsoleteAttribute");
}
} // namespace kvapi
