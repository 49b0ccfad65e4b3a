// Input: UTF-16 code units, little-endian (an odd last byte is dropped).
// Any unit sequence is accepted: unpaired surrogates, controls, U+FFFF.
#include "Game/Localization/LocalizationRegistration.h"
#include "Game/Localization/RtlTextFixer.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
const srt::ImageRegistration kRtlFuzzImage[] = {&kvgame::RegisterLocalizationTypes};

bool StartRtlFuzzRuntime()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage(srt::kGameImageName, kRtlFuzzImage, 1);
        return srt::Start("Kavel Root Domain");
    }();
    return started;
}

bool RtlFuzzHolds(const std::u16string& text, char16_t c)
{
    return text.find(c) != std::u16string::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The runtime starts on the first input and the result is kept in a static, so later inputs
    // only read it.
    if (!StartRtlFuzzRuntime())
        std::abort();
    // Halving the size drops an odd last byte: 5 input bytes give 2 units.
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    srt::String* input = srt::StringFromUTF16(text.data(), text.size());
    // The two low bits of the counter are the two options, so 0 to 3 runs each input through the
    // four combinations.
    for (int flags = 0; flags < 4; ++flags)
    {
        srt::String* fixed = kvgame::RtlTextFixer::FixWithOptions(input, (flags & 1) != 0, (flags & 2) != 0);
        // The fixer may join or drop units but must not add any: a result longer than its input is
        // a failure, as is null.
        if (fixed == nullptr || fixed->length > input->length)
            std::abort();
        const std::u16string out(fixed->chars(), static_cast<size_t>(fixed->length));
        // Both values are legal in the input, so finding one in the result is a failure only when
        // the input did not hold it.
        for (char16_t c : {u'\0', u'\uFFFF'})
            if (RtlFuzzHolds(out, c) && !RtlFuzzHolds(text, c))
                std::abort();
    }
    return 0;
}
