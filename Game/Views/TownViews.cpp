/*
 * Fills two town views: a goods panel with a reward and one icon for each different piece of
 * equipment, and a list entry that writes its town type into details views found in the scene. The
 * panel draws either a placed town, given to SetTown, or a town type, given to ShowType;
 * `typeMode` decides which of them Refresh uses. Both ways end in ShowGoods once there is
 * something live to draw. A click on an entry runs ShowDetails, which hands the type to the
 * details' own goods panel. Views are looked up in Awake, and those not found are skipped when the
 * data is written.
 */
#include "Game/Views/TownViews.h"

#include "Game/Characters/Equipment.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/ItemIds.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/TooltipSource.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
namespace
{
// A destroyed engine object counts as absent here, where a plain null check would let its pointer
// through.
template <class T> bool TownViewAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
// Downcast checked against the runtime class: null for a null object or one that is not a T. It
// does not ask whether the object is still alive.
template <class T> T* ViewAs(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                         : nullptr;
}
template <class T> T* FoundInScene(const char* name)
{
    Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(name));
    return found != nullptr ? found->GetComponent<T>().object() : nullptr;
}
srt::String* GoodsTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}
// The reward line: the pattern with the years, or the no-reward text.
srt::String* RewardLine(bool hasItem, int32_t years)
{
    if (!hasItem)
        return GoodsTerm(names::kGoodsNoRewardTerm);
    srt::String* pattern = GoodsTerm(names::kGoodsRewardPatternTerm);
    // The pattern is translated first and filled afterwards, so each language can place the number
    // where it needs it; 3 years go in as the text "3".
    return srt::StringOps::Format(pattern, srt::NumberToString(years));
}
srt::String* TipText(srt::String* name, srt::String* description)
{
    return srt::StringOps::Concat(srt::StringNew(names::kGoodsTipOpening), name,
                                  srt::StringNew(names::kGoodsTipSeparator), description);
}
// Writes only to a TooltipSource the owner already has; none is added.
void SetTip(KavelEngine::Component* owner, srt::String* text)
{
    if (!TownViewAlive(owner))
        return;
    if (Ref<TooltipSource> tip = owner->GetComponent<TooltipSource>())
        tip->text = text;
}
} // namespace

// ---- The goods panel ----------------------------------------------------------------------------

void TownGoodsPanel::Awake()
{
    // Picture and line are both children of the reward object, so without that object neither is
    // looked up and later writes to them are skipped.
    if (Ref<KavelEngine::Transform> reward = get_transform()->Find(srt::StringNew(names::kGoodsReward)))
    {
        if (Ref<KavelEngine::Transform> view = reward->Find(srt::StringNew(names::kGoodsRewardView)))
            rewardView = view->GetComponent<FocusHighlight>().object();
        if (Ref<KavelEngine::Transform> line = reward->Find(srt::StringNew(names::kGoodsRewardText)))
            rewardText = line->GetComponent<Text>().object();
    }
    // The array has kGoodsImages slots however many children there are. Children beyond that are
    // not used, and a slot without an image stays null, which ShowGoods allows for.
    goodsImages = srt::Array<Image*>::New(kGoodsImages);
    if (Ref<KavelEngine::Transform> goods = get_transform()->Find(srt::StringNew(names::kGoodsImages)))
    {
        const int32_t count = std::min(goods->get_childCount(), kGoodsImages);
        for (int32_t i = 0; i < count; ++i)
            if (Ref<KavelEngine::Transform> child = goods->GetChild(i))
                goodsImages->data()[i] = child->GetComponent<Image>().object();
    }
    goodsCount = kvapi::NewObject<GoodsCounts>();
    goodsCount->ctor();
}

void TownGoodsPanel::SetTown(TownTile* value)
{
    // Setting the same town again draws nothing, so a change inside the current town needs a call
    // of Refresh.
    if (value == town)
        return;
    town = value;
    Refresh();
}

// A null or destroyed item clears both sprite and text, so passing null is the way to empty the
// reward view.
void TownGoodsPanel::ShowReward(Item* item)
{
    if (!TownViewAlive(rewardView))
        return;
    if (TownViewAlive(item))
        rewardView->ShowItem(item);
    else
    {
        rewardView->SetSprite(nullptr);
        rewardView->SetText(srt::StringNew(""));
    }
}

void TownGoodsPanel::Refresh()
{
    // In type mode the town is ignored and the type last given to ShowType is drawn again; if
    // there was none, ShowType returns at once.
    if (typeMode)
    {
        ShowType(shownType);
        return;
    }
    if (!TownViewAlive(town))
        return;
    YearCountdown* countdown = town->rewardCountdown;
    // Two empty cases differ here: a countdown without an item shows the no-reward text, a town
    // without a countdown shows an empty line.
    if (TownViewAlive(countdown))
    {
        Item* item = countdown->GetItem();
        ShowReward(item);
        if (TownViewAlive(rewardText))
            rewardText->set_text(RewardLine(TownViewAlive(item), countdown->GetYears()));
    }
    else
    {
        ShowReward(nullptr);
        if (TownViewAlive(rewardText))
            rewardText->set_text(srt::StringNew(""));
    }
    TownType* type = town->GetTownType();
    // A town without a live type passes null, which switches the goods images off.
    ShowGoods(TownViewAlive(type) ? type->goods : nullptr);
}

void TownGoodsPanel::ShowType(TownType* type)
{
    if (!TownViewAlive(type))
        return;
    // Kept so that Refresh can repeat the drawing. TownTypeEntry calls this method directly,
    // whatever `typeMode` says.
    shownType = type;
    if (type->rewardItems == nullptr || type->rewardItems->Length() == 0)
    {
        ShowReward(nullptr);
        if (TownViewAlive(rewardText))
            rewardText->set_text(srt::StringNew(""));
    }
    else
    {
        // The type's own entry is shown and takes the type's amount.
        Item* entry = type->rewardItems->data()[0];
        // Done before ShowReward, so the item handed over already carries the amount. An entry
        // that is not Loot is left as it is.
        if (Loot* loot = ViewAs<Loot>(entry))
            loot->SetAmount(type->rewardAmount);
        ShowReward(entry);
        // A type has no countdown object to ask, so the years come from its own `countdownYears`.
        if (TownViewAlive(rewardText))
            rewardText->set_text(RewardLine(TownViewAlive(entry), type->countdownYears));
        if (TownViewAlive(entry) && TownViewAlive(rewardView))
        {
            Equipment* piece = ViewAs<Equipment>(entry);
            // Only Equipment supplies a description here; for another item the tip ends after the
            // separator.
            SetTip(rewardView, TipText(entry->GetTitle(), piece != nullptr ? piece->GetDescription() : srt::StringNew("")));
        }
    }
    ShowGoods(type->goods);
}

// Shows each equipment id once, in rising order, whatever the order of the array. For pieces with
// ids 7, 3, 7 the counts become two for 7 and one for 3, `ids` is first 7, 3 and after sorting 3,
// 7, so the first two images are used and the others switched off. If there are more ids than
// images, the highest ids are not shown.
void TownGoodsPanel::ShowGoods(srt::Array<Equipment*>* goods)
{
    // Covers a call that comes before Awake has made the dictionary.
    if (goodsCount == nullptr)
    {
        goodsCount = kvapi::NewObject<GoodsCounts>();
        goodsCount->ctor();
    }
    goodsCount->Clear();
    std::vector<int32_t> ids;
    for (int32_t i = 0; goods != nullptr && i < goods->Length(); ++i)
    {
        Equipment* piece = goods->data()[i];
        if (!TownViewAlive(piece))
            continue;
        int32_t count = 0;
        if (goodsCount->TryGetValue(piece->id, count))
            goodsCount->set_Item(piece->id, count + 1);
        else
        {
            // An id enters the list only with its first piece, so the list has no repeats.
            goodsCount->Add(piece->id, 1);
            ids.push_back(piece->id);
        }
    }
    std::sort(ids.begin(), ids.end());
    // The array is null until Awake has run; the goods are then counted but not drawn.
    for (int32_t j = 0; goodsImages != nullptr && j < goodsImages->Length(); ++j)
    {
        Image* image = goodsImages->data()[j];
        if (!TownViewAlive(image))
            continue;
        if (j < static_cast<int32_t>(ids.size()))
        {
            image->get_gameObject()->SetActive(true);
            image->set_sprite(ItemDatabase::GetEquipmentIcon(ids[j]));
            const std::string_view name = EquipmentIdName(ids[j]);
            // A string_view need not end in a zero character, so it is copied into a std::string
            // before c_str() is taken.
            srt::String* key = TermKeyOf(srt::StringNew(std::string(name).c_str()));
            // The description's key is the name's key plus a suffix, added after TermKeyOf has
            // done its trimming.
            SetTip(image, TipText(TermLookup::Get(key),
                                  TermLookup::Get(srt::StringOps::Concat(
                                      key, srt::StringNew(names::kGoodsDescriptionSuffix)))));
        }
        else
        {
            // The slot is emptied as well as hidden, so no sprite or tip of an earlier town stays
            // in it.
            image->get_gameObject()->SetActive(false);
            image->set_sprite(nullptr);
            SetTip(image, srt::StringNew(""));
        }
    }
}

// Cuts every '1' from the end of the name and puts the term prefix in front, so names that differ
// only there share one term. "Sword1" and "Sword11" both become "Sword", "Sword21" becomes
// "Sword2", and "Sword10" keeps its digits because it ends in 0. A null name, or one made only of
// ones, gives the bare prefix.
srt::String* TownGoodsPanel::TermKeyOf(srt::String* name)
{
    std::string text = name != nullptr ? srt::StringToUTF8(name) : std::string();
    while (!text.empty() && text.back() == '1')
        text.pop_back();
    return srt::StringNew((std::string(names::kGoodsTermPrefix) + text).c_str());
}

// ---- The town type entry ------------------------------------------------------------------------

void TownTypeEntry::Awake()
{
    Ref<KavelEngine::UI::Button> button = GetComponent<KavelEngine::UI::Button>();
    // A default of an earlier scene has been destroyed with it and counts as none.
    if (registerShared && !TownViewAlive(GenerationGallery::defaultEntry1) && button != nullptr)
        GenerationGallery::defaultEntry1 = button.object();
    srt::Array<Ref<Image>>* images = GetComponentsInChildren<Image>();
    // Takes the second image of the search; an entry with fewer than two has no picture to fill.
    entryImage = images != nullptr && images->Length() > 1 ? images->data()[1].object() : nullptr;
    // The details views lie outside the entry, so they are looked up by name in the scene, and
    // only for an entry that has a type.
    if (TownViewAlive(townType))
    {
        detailsPicture = FoundInScene<Image>(names::kTownDetailsPicture);
        if (Ref<KavelEngine::GameObject> goods = KavelEngine::GameObject::Find(srt::StringNew(names::kTownDetailsGoods)))
            detailsGoods = goods->GetComponentInChildren<TownGoodsPanel>().object();
        detailsName = FoundInScene<Text>(names::kTownDetailsName);
        detailsDescription = FoundInScene<Text>(names::kTownDetailsDescription);
        if (TownViewAlive(entryImage))
            entryImage->set_sprite(townType->sprite);
        return;
    }
    // From here on the entry has no type: its object stays active, but the button no longer reacts
    // and nothing of its own graphic or picture is drawn.
    if (button != nullptr)
    {
        button->set_interactable(false);
        button->set_enabled(false);
    }
    // Alpha 0 hides the graphic while the component itself stays enabled.
    if (Ref<KavelEngine::UI::Graphic> graphic = GetComponent<KavelEngine::UI::Graphic>())
        graphic->set_color(KavelEngine::Color{0.0f, 0.0f, 0.0f, 0.0f});
    if (TownViewAlive(entryImage))
        entryImage->set_enabled(false);
}

void TownTypeEntry::OnClick()
{
    if (TownViewAlive(townType))
        ShowDetails();
}

void TownTypeEntry::ShowDetails()
{
    if (!TownViewAlive(townType))
        return;
    // The details show the type's `icon`, while the entry itself shows its `sprite`.
    if (TownViewAlive(detailsPicture))
        detailsPicture->set_sprite(townType->icon);
    if (TownViewAlive(detailsName))
        detailsName->set_text(townType->GetName());
    if (TownViewAlive(detailsGoods))
        detailsGoods->ShowType(townType);
    if (TownViewAlive(detailsDescription))
        detailsDescription->set_text(townType->GetDescription());
    srt::Array<int32_t>* kinds = townType->shownTileKinds;
    // Runs over the images and not the kinds, so images left over are switched off too.
    for (int32_t i = 0; tileKindImages != nullptr && i < kTileKindImages && i < tileKindImages->Length(); ++i)
    {
        Image* image = tileKindImages->data()[i];
        if (!TownViewAlive(image))
            continue;
        // Kind 0 means no tile and also stands in past the end of the array: with kinds 4, 0 the
        // first image shows a tile, and the second and all later ones are hidden.
        const int32_t kind = kinds != nullptr && i < kinds->Length() ? kinds->data()[i] : 0;
        Ref<KavelEngine::Transform> parent = image->get_transform()->get_parent();
        // The parent is switched together with the image, so whatever else it holds disappears
        // too.
        if (parent != nullptr)
            parent->get_gameObject()->SetActive(kind != 0);
        image->set_enabled(kind != 0);
        image->set_sprite(kind != 0 ? TilePrefabCache::GetSprite(kind) : nullptr);
    }
}

// ---- Registration -------------------------------------------------------------------------------

void TownGoodsPanel::RegisterClass(srt::ClassBuilder<TownGoodsPanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TownGoodsPanel::rewardView>("rewardView", srt::Private | srt::NotSerialized);
    c.field<&TownGoodsPanel::rewardText>("rewardText", srt::Private | srt::NotSerialized);
    c.field<&TownGoodsPanel::goodsImages>("goodsImages", srt::Private | srt::NotSerialized);
    c.field<&TownGoodsPanel::goodsCount>("goodsCount", srt::Private | srt::NotSerialized);
    c.field<&TownGoodsPanel::town>("town", srt::Private | srt::NotSerialized);
    // The panel's one field without the NotSerialized mark; the others are filled at run time by
    // Awake, SetTown, ShowType and ShowGoods.
    c.field<&TownGoodsPanel::typeMode>("typeMode");
    c.field<&TownGoodsPanel::shownType>("shownType", srt::Private | srt::NotSerialized);
    c.method<&TownGoodsPanel::Awake>("Awake", srt::Private);
    c.method<&TownGoodsPanel::OnEnable>("OnEnable", srt::Private);
    c.method<&TownGoodsPanel::GetTown>("GetTown");
    c.method<&TownGoodsPanel::SetTown>("SetTown");
    c.method<&TownGoodsPanel::Refresh>("Refresh");
    c.method<&TownGoodsPanel::RefreshHook>("RefreshHook");
    c.method<&TownGoodsPanel::ShowType>("ShowType");
    c.method<&TownGoodsPanel::TermKeyOf>("TermKeyOf");
}

void TownTypeEntry::RegisterClass(srt::ClassBuilder<TownTypeEntry>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TownTypeEntry::townType>("townType");
    c.field<&TownTypeEntry::entryImage>("entryImage", srt::Private | srt::NotSerialized);
    c.field<&TownTypeEntry::caption>("caption");
    c.field<&TownTypeEntry::detailsPicture>("detailsPicture", srt::Private | srt::NotSerialized);
    c.field<&TownTypeEntry::detailsName>("detailsName", srt::Private | srt::NotSerialized);
    c.field<&TownTypeEntry::detailsGoods>("detailsGoods", srt::Private | srt::NotSerialized);
    c.field<&TownTypeEntry::detailsDescription>("detailsDescription", srt::Private | srt::NotSerialized);
    c.field<&TownTypeEntry::tileKindImages>("tileKindImages");
    c.field<&TownTypeEntry::registerShared>("registerShared");
    c.method<&TownTypeEntry::Awake>("Awake", srt::Private);
    c.method<&TownTypeEntry::OnClick>("OnClick");
    c.method<&TownTypeEntry::ShowDetails>("ShowDetails");
}

void RegisterTownViews(srt::ImageBuilder& image)
{
    image.add<TownGoodsPanel>("", "TownGoodsPanel");
    image.add<TownTypeEntry>("", "TownTypeEntry");
    // The dictionary type that Awake and ShowGoods create is a generic instance and is registered
    // beside the two views.
    image.add_generic<GoodsCounts>();
}
} // namespace kvgame
