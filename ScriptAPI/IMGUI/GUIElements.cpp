/*
 * Forwards the texture of a GUITexture and the hit test of a GUILayer to the engine through named
 * bindings, then describes both classes to the script runtime. No state is kept here: the calls
 * pass the script object itself and hand an engine object back as a Ref. RegisterGUIElementTypes
 * adds both classes to the image.
 */
#include "ScriptAPI/IMGUI/GUIElements.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Rendering/Texture.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

Ref<Texture> GUITexture::get_texture()
{
    return FromBinding<Texture>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GUITexture::get_texture()")(ToBinding(this)));
}
void GUITexture::set_texture(Texture* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUITexture::set_texture(KavelEngine.Texture)")
    (ToBinding(this), ToBinding(value));
}

Ref<GUIElement> GUILayer::INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition)
{
    // HitTest passes its own by-value copy of the point, so the address given to the engine stays
    // valid for the whole call.
    return FromBinding<GUIElement>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, const Vector3f*),
                   "KavelEngine.GUILayer::INTERNAL_CALL_HitTest(KavelEngine.GUILayer,KavelEngine.Vector3&)")(
            ToBinding(self), &kvapi::ToBindingRecord<const Vector3f>(screenPosition)));
}

void GUITexture::RegisterClass(srt::ClassBuilder<GUITexture>& c)
{
    c.extends<GUIElement>();
    c.flags(srt::TypeSealed);
    c.method<&GUITexture::get_texture>("get_texture");
    c.method<&GUITexture::set_texture>("set_texture");
}

void GUILayer::RegisterClass(srt::ClassBuilder<GUILayer>& c)
{
    c.extends<Behaviour>();
    c.flags(srt::TypeSealed);
    // Private for scripts, which reach it through HitTest.
    c.method<&GUILayer::INTERNAL_CALL_HitTest>("INTERNAL_CALL_HitTest", srt::Private);
    c.method<&GUILayer::HitTest>("HitTest");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUIElementTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::GUITexture>("KavelEngine", "GUITexture");
    image.add<KavelEngine::GUILayer>("KavelEngine", "GUILayer");
}
} // namespace kvapi
