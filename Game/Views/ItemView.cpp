/*
 * Fills one HUD element from an item. Awake resolves the widgets from the view's own object and
 * its children, and Show, reached through UpdateView, writes icon, label and amount into them.
 * Each widget is tested before use, so an element that lacks one still shows the rest.
 */
#include "Game/Views/ItemView.h"

#include "Platform/ScriptRuntime/Text.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/MeshEffects.h"
#include "UIToolkit/Graphics/Text.h"

#include <string>

namespace kvgame
{
namespace
{
template <class T> bool ViewAlive(T* object)
{
    return KavelEngine::Ref<T>(object) != nullptr;
}
// Title and name on two lines.
constexpr char kBeforeTitle[] = "";
constexpr char kBetweenTitleAndName[] = "\n";
} // namespace

void ItemView::Awake()
{
    BoundView::Awake();
    if (!ViewAlive(image))
        image = GetComponent<KavelEngine::UI::Image>().object();
    label = GetComponent<KavelEngine::UI::Text>().object();
    // The search can also return the view's own text, so the label is excluded. The loop condition
    // tests amountText, which ends the search at the first match.
    amountText = nullptr;
    if (srt::Array<KavelEngine::Ref<KavelEngine::UI::Text>>* texts = GetComponentsInChildren<KavelEngine::UI::Text>(true))
        for (intptr_t i = 0; i < texts->Length() && amountText == nullptr; ++i)
            if (KavelEngine::UI::Text* text = (*texts)[i].object(); ViewAlive(text) && text != label)
                amountText = text;
    textEffect = ViewAlive(amountText) ? amountText->GetComponent<KavelEngine::UI::Outline>().object() : nullptr;
}

void ItemView::Show(Item* item)
{
    const bool shown = ViewAlive(item);
    KavelEngine::Sprite* icon = shown ? item->GetIcon() : nullptr;
    // Stays empty without an item, which clears the label below.
    std::string text;
    if (shown)
        text = kBeforeTitle + srt::StringToUTF8(item->GetTitle()) + kBetweenTitleAndName +
               srt::StringToUTF8(item->GetDisplayName());
    if (ViewAlive(image))
    {
        image->set_sprite(icon);
        // Off for an item without an icon as well as for no item.
        image->set_enabled(KavelEngine::Ref<KavelEngine::Sprite>(icon) != nullptr);
    }
    if (ViewAlive(label))
        label->set_text(srt::StringNew(text.c_str()));
    auto* loot = shown && srt::ObjectIsInstanceOf(item, srt::ClassOf<Loot>()) ? static_cast<Loot*>(item) : nullptr;
    if (!ViewAlive(amountText))
        return;
    if (loot == nullptr)
    {
        // Clears the number of a loot shown earlier. Colour and outline stay as they were, since
        // the next loot sets both.
        amountText->set_text(srt::StringNew(""));
        return;
    }
    amountText->set_text(srt::StringNew(std::to_string(loot->GetAmount()).c_str()));
    // Loot with id 2 gets the dark colour and no outline. Other loot sets white and the outline
    // again, so a reused view carries nothing over.
    const bool years = loot->id == 2;
    amountText->set_color(years ? kYearsColour : KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
    if (ViewAlive(textEffect))
        textEffect->set_enabled(!years);
}

void ItemView::RegisterClass(srt::ClassBuilder<ItemView>& c)
{
    c.extends<BoundViewOf<Item*>>();
    c.field<&ItemView::image>("image");
    c.field<&ItemView::amountText>("amountText", srt::Private | srt::NotSerialized);
    c.field<&ItemView::textEffect>("textEffect", srt::Private | srt::NotSerialized);
    c.field<&ItemView::label>("label", srt::Private | srt::NotSerialized);
    c.method<&ItemView::Awake>("Awake", srt::Private);
    c.virtual_method<&ItemView::UpdateView_impl>("UpdateView");
    c.method<&ItemView::Show>("Show");
}

void RegisterItemView(srt::ImageBuilder& image)
{
    // ItemView extends this generic base, so the base is registered first.
    image.add_generic<BoundViewOf<Item*>>();
    image.add<ItemView>("", "ItemView");
}
} // namespace kvgame
