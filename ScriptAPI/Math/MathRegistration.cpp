#include "ScriptAPI/Math/MathRegistration.h"

#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

namespace KavelEngine
{
void Vector3::RegisterClass(srt::ClassBuilder<Vector3>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Vector3::x>("x");
    c.field<&Vector3::y>("y");
    c.field<&Vector3::z>("z");
}

void Quaternion::RegisterClass(srt::ClassBuilder<Quaternion>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&Quaternion::x>("x");
    c.field<&Quaternion::y>("y");
    c.field<&Quaternion::z>("z");
    c.field<&Quaternion::w>("w");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterMathTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::Vector3>("KavelEngine", "Vector3");
    image.add<KavelEngine::Quaternion>("KavelEngine", "Quaternion");
}
} // namespace kvapi
