/*
 * Shows one market stall's good and price and switches its highlight. Awake finds the child
 * objects by name and ends with the stall unhighlighted. After that SetGood and SetPrice store an
 * item and pass it to StallShow, which fills a picture and an amount text. A child that was not
 * found leaves its pointer unset, and the methods test for that, so an incomplete stall shows less
 * instead of failing.
 */
#include "Game/World/MarketStall.h"

#include "Game/Core/SceneNames.h"
#include "Game/Tiles/Item.h"
#include "Game/Util/NamedCalls.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

namespace
{
// A loot shows its amount; other items none.
void StallShow(Image* picture, Text* amount, Item* item, KavelEngine::Sprite* sprite)
{
    // The test on Ref decides whether there is an item; without one the picture is disabled and
    // its sprite cleared, so nothing of the previous good stays on screen.
    const bool shown = Ref<Item>(item) != nullptr;
    if (Ref<Image>(picture) != nullptr)
    {
        picture->set_enabled(shown);
        picture->set_sprite(shown ? sprite : nullptr);
    }
    if (Ref<Text>(amount) == nullptr)
        return;
    // The instance test has to succeed before the cast, as static_cast checks nothing. A loot of 5
    // shows "5".
    Loot* loot = shown && srt::ObjectIsInstanceOf(item, srt::ClassOf<Loot>()) ? static_cast<Loot*>(item) : nullptr;
    amount->set_text(loot != nullptr ? srt::StringOps::Format(srt::StringNew("{0}"), srt::Box(loot->GetAmount()))
                                     : srt::StringNew(""));
}

void StallSetActive(KavelEngine::GameObject* object, bool active)
{
    if (Ref<KavelEngine::GameObject>(object) != nullptr)
        object->SetActive(active);
}
} // namespace

void MarketStall::Awake()
{
    goodImage = ChildComponentByName<Image>(this, names::kStallGood).object();
    // The good's and the price's amount share one child name. Searching under the respective image
    // is what tells them apart.
    if (goodImage != nullptr)
        goodAmount = ChildComponentByName<Text>(goodImage, names::kStallAmount).object();
    priceImage = ChildComponentByName<Image>(this, names::kStallPrice).object();
    if (priceImage != nullptr)
        priceAmount = ChildComponentByName<Text>(priceImage, names::kStallAmount).object();
    if (Ref<KavelEngine::Transform> found = ChildByName(this, names::kStallHighlight))
        highlight = found->get_gameObject().object();
    if (Ref<KavelEngine::Transform> found = ChildByName(this, names::kStallLabel))
        label = found->get_gameObject().object();
    // Has to come last, because it acts on the highlight and label found above.
    SetHighlighted(false);
}

void MarketStall::SetGood(Item* item)
{
    good = item;
    // The sprite is fetched before StallShow makes its own check, so a missing item must be caught
    // here too.
    StallShow(goodImage, goodAmount, item, Ref<Item>(item) != nullptr ? item->GetSprite() : nullptr);
}

void MarketStall::SetPrice(Item* item)
{
    price = item;
    StallShow(priceImage, priceAmount, item, Ref<Item>(item) != nullptr ? item->GetIcon() : nullptr);
}

bool MarketStall::IsHighlighted()
{
    // The object's active state is the record, with no separate flag; a stall without a highlight
    // object reports false.
    return Ref<KavelEngine::GameObject>(highlight) != nullptr && highlight->get_activeSelf();
}

void MarketStall::SetHighlighted(bool value)
{
    StallSetActive(highlight, value);
    StallSetActive(label, value);
}

srt::String* MarketStall::GetLabel()
{
    if (Ref<KavelEngine::GameObject>(label) == nullptr)
        return nullptr;
    // Passing true includes inactive children, which matters because SetHighlighted(false)
    // switches the label object off.
    Ref<Text> text = label->GetComponentInChildren<Text>(true);
    return text != nullptr ? text->get_text() : nullptr;
}

void MarketStall::SetLabel(srt::String* value)
{
    if (Ref<KavelEngine::GameObject>(label) == nullptr)
        return;
    if (Ref<Text> text = label->GetComponentInChildren<Text>(true))
        text->set_text(value);
}

void MarketStall::RegisterClass(srt::ClassBuilder<MarketStall>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&MarketStall::goodImage>("goodImage", srt::Private);
    c.field<&MarketStall::goodAmount>("goodAmount", srt::Private);
    c.field<&MarketStall::priceImage>("priceImage", srt::Private);
    c.field<&MarketStall::priceAmount>("priceAmount", srt::Private);
    c.field<&MarketStall::highlight>("highlight", srt::Private);
    c.field<&MarketStall::label>("label", srt::Private);
    c.field<&MarketStall::good>("good", srt::Private);
    c.field<&MarketStall::price>("price", srt::Private);
    c.method<&MarketStall::Awake>("Awake", srt::Private);
    c.method<&MarketStall::GetGood>("GetGood");
    c.method<&MarketStall::SetGood>("SetGood");
    c.method<&MarketStall::GetPrice>("GetPrice");
    c.method<&MarketStall::SetPrice>("SetPrice");
    c.method<&MarketStall::IsHighlighted>("IsHighlighted");
    c.method<&MarketStall::SetHighlighted>("SetHighlighted");
    c.method<&MarketStall::GetLabel>("GetLabel");
    c.method<&MarketStall::SetLabel>("SetLabel");
}

void RegisterMarketStall(srt::ImageBuilder& image)
{
    image.add<MarketStall>("", "MarketStall");
}
} // namespace kvgame
