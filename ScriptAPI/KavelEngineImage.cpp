#include "ScriptAPI/KavelEngineImage.h"

#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/CoreRegistration.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/MathRegistration.h"

#include <iterator>

namespace kvapi
{
namespace
{
// One registration function per area; types may refer to each other in any order.
const srt::ImageRegistration kKavelEngineRegistrations[] = {
    &RegisterCoreTypes,
    &RegisterMathTypes,
    &RegisterAnnotationTypes,
};
} // namespace

void DeclareKavelEngineImage()
{
    srt::DeclareImage("KavelEngine.dll", kKavelEngineRegistrations, std::size(kKavelEngineRegistrations));
}
} // namespace kvapi
