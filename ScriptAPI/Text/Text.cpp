#include "ScriptAPI/Text/Text.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

srt::String* GUIText::get_text()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GUIText::get_text()")(ToBinding(this)));
}

void GUIText::set_text(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUIText::set_text(System.String)")
    (ToBinding(this), ToBinding(value));
}

Ref<Font> GUIText::get_font()
{
    return FromBinding<Font>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GUIText::get_font()")(ToBinding(this)));
}

void GUIText::set_font(Font* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUIText::set_font(KavelEngine.Font)")
    (ToBinding(this), ToBinding(value));
}

TextAlignment GUIText::get_alignment()
{
    return static_cast<TextAlignment>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.GUIText::get_alignment()")(ToBinding(this)));
}

void GUIText::set_alignment(TextAlignment value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.GUIText::set_alignment(KavelEngine.TextAlignment)")
    (ToBinding(this), static_cast<int32_t>(value));
}

void Font::RegisterClass(srt::ClassBuilder<Font>& c)
{
    c.extends<Object>();
}

void UICharInfo::RegisterClass(srt::ClassBuilder<UICharInfo>& c)
{
    c.field<&UICharInfo::cursorPosition>("cursorPosition");
    c.field<&UICharInfo::width>("width");
}

void UILineInfo::RegisterClass(srt::ClassBuilder<UILineInfo>& c)
{
    c.field<&UILineInfo::startCharacter>("startCharacter");
    c.field<&UILineInfo::height>("height");
    c.field<&UILineInfo::top>("top");
}

void GUIElement::RegisterClass(srt::ClassBuilder<GUIElement>& c)
{
    c.extends<Behaviour>();
    c.flags(srt::TypeAbstract);
}

void GUIText::RegisterClass(srt::ClassBuilder<GUIText>& c)
{
    c.extends<GUIElement>();
    c.flags(srt::TypeSealed);
    c.method<&GUIText::get_text>("get_text");
    c.method<&GUIText::set_text>("set_text");
    c.method<&GUIText::get_font>("get_font");
    c.method<&GUIText::set_font>("set_font");
    c.method<&GUIText::get_alignment>("get_alignment");
    c.method<&GUIText::set_alignment>("set_alignment");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterTextTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add_enum<TextAlignment>("KavelEngine", "TextAlignment",
                                  [](srt::EnumBuilder<TextAlignment>& e)
                                  {
                                      e.value("Left", TextAlignment::Left);
                                      e.value("Center", TextAlignment::Center);
                                      e.value("Right", TextAlignment::Right);
                                  });
    image.add<Font>("KavelEngine", "Font");
    image.add<UICharInfo>("KavelEngine", "UICharInfo");
    image.add<UILineInfo>("KavelEngine", "UILineInfo");
    image.add<GUIElement>("KavelEngine", "GUIElement");
    image.add<GUIText>("KavelEngine", "GUIText");
}
} // namespace kvapi
