#include "Platform/ScriptRuntime/Text.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace srt
{
namespace
{
// The Unicode case tables of the C.UTF-8 locale, whatever the process locale is.
locale_t CaseLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

char16_t MapCase(char16_t c, bool upper)
{
    if (c < 0x80)
    {
        if (upper && c >= u'a' && c <= u'z')
            return static_cast<char16_t>(c - 32);
        if (!upper && c >= u'A' && c <= u'Z')
            return static_cast<char16_t>(c + 32);
        return c;
    }
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const locale_t locale = CaseLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return c;
    const wint_t mapped = upper ? towupper_l(c, locale) : towlower_l(c, locale);
    return mapped <= 0xFFFF && (mapped < 0xD800 || mapped > 0xDFFF) ? static_cast<char16_t>(mapped) : c;
}
} // namespace

char16_t ToUpperInvariant(char16_t c)
{
    return MapCase(c, true);
}

char16_t ToLowerInvariant(char16_t c)
{
    return MapCase(c, false);
}
} // namespace srt
