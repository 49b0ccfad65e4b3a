/*
 * Puts an object and its whole subtree on one layer, given by number or by name; the name is
 * resolved once, before the walk begins.
 */
#include "Game/Util/LayerUtil.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/LayerMask.h"

namespace kvgame
{
namespace
{
// What a script's foreach does with its enumerator when the loop ends.
void LayerUtilRelease(srt::Object* enumerator)
{
    // An enumerator need not be disposable, so the interface is tested before the call.
    if (srt::ObjectIsInstanceOf(enumerator, srt::ClassOf<srt::IDisposable>()))
        srt::IDisposable::Dispose(enumerator);
}
} // namespace

void LayerUtil::SetLayerRecursively(KavelEngine::Transform* transform, int32_t layer)
{
    using KavelEngine::Transform;
    kvapi::Ref<Transform> root = transform;
    root->get_gameObject()->set_layer(layer);
    // The enumerator yields direct children only; deeper levels are reached by the recursive call,
    // each with an enumerator of its own.
    srt::Object* enumerator = root->GetEnumerator();
    try
    {
        while (srt::IEnumerator::MoveNext(enumerator))
        {
            srt::Object* child =
                kvapi::CastToClass(srt::IEnumerator::get_Current(enumerator), srt::ClassOf<Transform>());
            SetLayerRecursively(static_cast<Transform*>(child), layer);
        }
    }
    catch (...)
    {
        // A throw from any level passes through here, so each open enumerator is released before
        // the exception travels on.
        LayerUtilRelease(enumerator);
        throw;
    }
    LayerUtilRelease(enumerator);
}

void LayerUtil::SetLayerRecursivelyByName(KavelEngine::Transform* transform, srt::String* layerName)
{
    SetLayerRecursively(transform, KavelEngine::LayerMask::NameToLayer(layerName));
}
} // namespace kvgame
