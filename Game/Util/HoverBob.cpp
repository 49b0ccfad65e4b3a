/*
 * Sets the object's local position from the game clock every frame, with no state of its own, so
 * the frame rate does not alter the path.
 */
#include "Game/Util/HoverBob.h"

#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Platform/Time.h"

namespace kvgame
{
namespace
{
// The script library's single-precision pi.
constexpr float kHoverBobPi = 3.14159274f;
} // namespace

void HoverBob::Update()
{
    // At 0.5 s the sine is 1 and y is 145; at 1.5 s it is -1 and y is 85.
    const float y = KavelEngine::Mathf::Sin(KavelEngine::Time::get_time() * kHoverBobPi) * 30.0f + 115.0f;
    get_transform()->set_localPosition(KavelEngine::Vector3{0.0f, y, 0.0f});
}
} // namespace kvgame
