#pragma once

// Touches on a screen-overlay canvas's controls: its world points are the
// screen's pixels from the bottom, touches the window's points from the top.
#include "Platform/System/Device.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/RectTransform.h"

#include <string>

// The transform of the first behaviour on the object, as scripts see it.
inline KavelEngine::Transform* ScriptTransformOf(GameObject* object)
{
    for (int32_t i = 0; object != nullptr && i < object->GetComponentCount(); ++i)
        if (object->GetComponentClassIDAtIndex(i) == MonoBehaviour::kClassID)
        {
            auto* behaviour = static_cast<MonoBehaviour*>(object->GetComponentPtrAtIndex(i));
            auto* script = reinterpret_cast<KavelEngine::MonoBehaviour*>(behaviour->GetInstance());
            return script->get_transform().object();
        }
    return nullptr;
}

// The event lines of a touch on the middle of the rectangle: down at
// `frame` + 2, up three frames later. Empty when the transform is no
// rectangle.
inline std::string CanvasTouchScript(KavelEngine::Transform* transform, int id, int frame)
{
    kvapi::Ref<KavelEngine::RectTransform> rect = kvapi::GenericCast<KavelEngine::RectTransform>(transform);
    if (rect == nullptr)
        return {};
    auto* corners = srt::Array<KavelEngine::Vector3>::New(4);
    rect->GetWorldCorners(corners);
    const float x = (corners->data()[0].x + corners->data()[2].x) / 2.0f;
    const float y = (corners->data()[0].y + corners->data()[2].y) / 2.0f;
    const sys::Screen& screen = sys::MainScreen();
    const std::string at = std::to_string(static_cast<int>(x / screen.scale)) + " " +
                           std::to_string(static_cast<int>(screen.height - y / screen.scale));
    return std::to_string(frame + 2) + " touch-began " + std::to_string(id) + " " + at + "\n" +
           std::to_string(frame + 5) + " touch-ended " + std::to_string(id) + " " + at + "\n";
}
