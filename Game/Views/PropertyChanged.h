#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"

namespace kvgame
{
// How a model object tells bound views that one of its properties changed:
// the property's name and its new value, boxed.
struct PropertyChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(PropertyChangedHandler);
    void Invoke(srt::String* name, srt::Object* value);
};

// An editor-only marker: a radius and a colour the scene editor draws; it
// does nothing at run time.
struct GizmoMarker : KavelEngine::MonoBehaviour
{
    KV_CLASS(GizmoMarker);
    float radius;
    KavelEngine::Color color;
    static inline KavelEngine::Color s_White{1.0f, 1.0f, 1.0f, 1.0f};
    // Components 116, 58 and 63 as they stand, not scaled to 0..1.
    static inline KavelEngine::Color s_Marked{116.0f, 58.0f, 63.0f, 1.0f};

    void ctor();
    void OnDrawGizmos() {}
    void OnDrawGizmosSelected() {}
};
} // namespace kvgame
