/*
 * Turns a bound value into the text of a label that Awake finds on the view's own object. A null
 * value clears the label, and a value that arrives with no live label is dropped.
 */
#include "Game/Views/TextValueView.h"

#include "Game/Localization/LocalizationCore.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
void TextValueView::Awake()
{
    label = GetComponent<KavelEngine::UI::Text>().object();
}

// No value shows no text.
void TextValueView::OnValueChanged(srt::Object* value)
{
    if (KavelEngine::Ref<KavelEngine::UI::Text>(label) == nullptr)
        return;
    if (value == nullptr)
    {
        label->set_text(nullptr);
        return;
    }
    srt::String* text = srt::ObjectToString(value);
    // With `localize` set, the string form of the value is the term key, not the text shown.
    label->set_text(localize ? TermLookup::Get(text) : text);
}

void TextValueView::RegisterClass(srt::ClassBuilder<TextValueView>& c)
{
    c.extends<BoundView>();
    c.field<&TextValueView::label>("label", srt::Private);
    c.field<&TextValueView::localize>("localize");
    c.method<&TextValueView::Awake>("Awake", srt::Private);
    c.method<&TextValueView::OnValueChanged>("OnValueChanged", srt::Family);
}

void RegisterTextValueView(srt::ImageBuilder& image)
{
    image.add<TextValueView>("", "TextValueView");
}
} // namespace kvgame
