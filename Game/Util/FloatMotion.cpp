/*
 * Moves an object vertically a little each frame: Update first steps the offset, then eases the
 * transform toward a target built from it.
 */
#include "Game/Util/FloatMotion.h"

#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Platform/Time.h"

namespace kvgame
{
void FloatMotion::ctor()
{
    MonoBehaviour::ctor();
    speed = 0.1f;
    increment = 0.02f;
    limit = 1.0f;
    offset = 0.0f;
    direction = 1.0f;
}

void FloatMotion::Start()
{
    startPosition = get_transform()->get_position();
    offset = 0.0f;
}

void FloatMotion::StepOffset()
{
    offset = offset + increment * direction;
    // The offset is not clamped, so it can pass the limit by part of a step before turning back.
    if (offset >= limit)
        direction = -1.0f;
    else if (offset <= -limit)
        direction = 1.0f;
}

void FloatMotion::Update()
{
    StepOffset();
    KavelEngine::Ref<KavelEngine::Transform> transform = get_transform();
    const KavelEngine::Vector3 position = transform->get_position();
    target = KavelEngine::Vector3{position.x, position.y + offset, position.z};
    // With speed 0.1 and a 0.02 s frame the factor is 0.002, so an offset of 1 moves the object
    // 0.002 units.
    const float factor = speed * KavelEngine::Time::get_deltaTime();
    transform->set_position(KavelEngine::Vector3::Lerp(position, target, factor));
}
} // namespace kvgame
