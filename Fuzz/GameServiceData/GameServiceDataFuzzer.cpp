// Fuzzed bytes as a game-service fixture (text beginning with '<') or as a
// picture: a damaged fixture is refused, a damaged picture gives no image,
// never a crash. A decoded picture is encoded as PNG and read back.

#include "Platform/System/GameKit.h"
#include "Platform/System/ImageData.h"
#include "Platform/System/PropertyList.h"
#include "Platform/System/SystemLog.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (sys::SetSystemLogSink([](const std::string&) {}), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!bytes.empty() && bytes[0] == '<')
    {
        sys::PlistValue root;
        if (sys::ParsePropertyList(bytes.data(), bytes.size(), root))
            sys::gk::LoadFixtureFromValue(root);
        return 0;
    }
    // A few damaged header bytes can declare a huge picture; encoding one
    // only costs time (seconds under the sanitizers), so the round trip is
    // checked on pictures up to a megapixel.
    constexpr int64_t kMaxRoundTripPixels = int64_t(1) << 20;
    if (auto image = sys::ImageWithData(bytes))
        if (int64_t(image->width) * image->height <= kMaxRoundTripPixels)
            sys::ImageWithData(sys::ImagePNGRepresentation(*image));
    return 0;
}
