/*
 * Draws one map tile in two ways: as an icon that passes the tile's change notices on, and as a
 * panel with picture, name, description and lifespan. Both get their tile through SetTile and keep
 * one delegate, made on first use and then reused. The icon subscribes to the tile itself, the
 * panel to the tile's lifespan, and the old subscription is dropped before a new one is taken.
 * Awake finds the child views by name, and a view that is not there is skipped when the tile is
 * drawn.
 */
#include "Game/Views/TileWidgets.h"

#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Util/NamedCalls.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

namespace
{
// Tests through Ref and not the raw pointer, so a destroyed engine object counts as absent
// although its pointer is still set.
template <class T> bool WidgetAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}

void WidgetShow(KavelEngine::Component* view, bool shown)
{
    if (WidgetAlive(view))
        view->get_gameObject()->SetActive(shown);
}

// The view is held as a plain Component, so SetSource is called by name with one argument. A null
// source is passed on like any other.
void WidgetBind(KavelEngine::Component* view, srt::Object* source)
{
    void* args[] = {source};
    CallByName(view, "SetSource", args, 1);
}

// The tile's sprite on the image, which draws only when there is one.
void WidgetShowSprite(Image* image, MapTile* tile)
{
    if (!WidgetAlive(image))
        return;
    KavelEngine::Sprite* sprite = tile->GetSprite();
    image->set_sprite(sprite);
    image->set_enabled(Ref<KavelEngine::Sprite>(sprite) != nullptr);
}
} // namespace

void TileIcon::Awake_impl()
{
    SelectableIcon::Awake_impl();
    if (Ref<KavelEngine::Transform> part = ChildByName(this, names::kTileIconImage))
        tileImage = part->GetComponent<Image>().object();
}

void TileIcon::OnDestroy_impl()
{
    SelectableIcon::OnDestroy_impl();
    Unsubscribe();
}

// Keeps the delegate for the next tile. Before the first live tile there is no delegate, and a
// destroyed tile is not touched.
void TileIcon::Unsubscribe()
{
    if (WidgetAlive(tile) && tileChangedHandler != nullptr)
        tile->RemoveChangedHandler(tileChangedHandler);
}

void TileIcon::SetTile(MapTile* value)
{
    // Stopping here for the same tile keeps the handler from being added to it twice.
    if (value == tile)
        return;
    Unsubscribe();
    tile = value;
    if (!WidgetAlive(tile))
        return;
    WidgetShowSprite(tileImage, tile);
    // The method is looked up by its registered name and one parameter, so the string must match
    // the one in RegisterClass.
    if (tileChangedHandler == nullptr)
        tileChangedHandler = static_cast<TileHandler*>(
            srt::DelegateNew(srt::ClassOf<TileHandler>(), this,
                             srt::ClassGetMethodByName(srt::ClassOf<TileIcon>(), "OnTileChanged", 1,
                                                       srt::kLookupInstanceOnly)));
    tile->AddChangedHandler(tileChangedHandler);
}

// Passes the notice on through RaiseChanged, but only when it comes from the tile now shown.
void TileIcon::OnTileChanged(MapTile* source)
{
    if (source == tile)
        RaiseChanged();
}

void TileInfoPanel::Awake()
{
    if (Ref<KavelEngine::Transform> part = ChildByName(this, names::kTileInfoImage))
        image = part->GetComponent<Image>().object();
    nameText = ChildComponentByName<Text>(this, names::kTileInfoName).object();
    descriptionText = ChildComponentByName<Text>(this, names::kTileInfoDescription).object();
    // Both lifespan views are found by type name and kept as plain Components, which is why they
    // are bound through WidgetBind.
    lifespanBar = ComponentInChildrenByName(this, names::kLifespanBarType);
    lifespanLabel = ComponentInChildrenByName(this, names::kLifespanLabelType);
}

void TileInfoPanel::OnEnable()
{
    // An object switched on without a tile switches itself off again. SetTile stores its tile
    // before it activates the object, so this check lets it through.
    if (!WidgetAlive(tile))
        get_gameObject()->SetActive(false);
}

void TileInfoPanel::SetTile(MapTile* value)
{
    // Done while `lifespan` still belongs to the old tile. For the same tile Refresh renews the
    // subscription itself, so setting a tile again simply redraws it.
    if (value != tile)
        RemoveLifespanHandler(lifespan);
    tile = value;
    if (WidgetAlive(tile))
        Refresh();
    else
    {
        WidgetBind(lifespanBar, nullptr);
        WidgetBind(lifespanLabel, nullptr);
    }
    get_gameObject()->SetActive(WidgetAlive(tile));
}

void TileInfoPanel::Refresh()
{
    if (!WidgetAlive(tile))
        return;
    WidgetShowSprite(image, tile);
    if (WidgetAlive(nameText))
        nameText->set_text(tile->GetDisplayName());
    if (WidgetAlive(descriptionText))
        descriptionText->set_text(tile->GetDescription());
    Ref<Lifespan> own = tile->GetComponent<Lifespan>();
    if (own != nullptr)
    {
        if (lifespanHandler == nullptr)
            lifespanHandler = static_cast<YearsLeftChangedHandler*>(
                srt::DelegateNew(srt::ClassOf<YearsLeftChangedHandler>(), this,
                                 srt::ClassGetMethodByName(srt::ClassOf<TileInfoPanel>(), "OnLifespanChanged", 1,
                                                           srt::kLookupInstanceOnly)));
        // A refresh of the same tile keeps one subscription.
        RemoveLifespanHandler(lifespan);
        // RemoveLifespanHandler has just cleared the field if it was set, so it is stored anew
        // even when the component is the same as before.
        lifespan = own.object();
        lifespan->AddYearsLeftChangedHandler(lifespanHandler);
        WidgetShow(lifespanBar, true);
        WidgetShow(lifespanLabel, true);
        WidgetBind(lifespanBar, lifespan);
        WidgetBind(lifespanLabel, lifespan);
    }
    else
    {
        // A tile without a lifespan lets go of the earlier one, then unbinds both views and hides
        // them.
        RemoveLifespanHandler(lifespan);
        WidgetBind(lifespanBar, nullptr);
        WidgetBind(lifespanLabel, nullptr);
        WidgetShow(lifespanBar, false);
        WidgetShow(lifespanLabel, false);
    }
}

// The texts may speak of the years; the bound views follow by themselves.
void TileInfoPanel::OnLifespanChanged(int32_t)
{
    if (WidgetAlive(tile) && WidgetAlive(descriptionText))
        descriptionText->set_text(tile->GetDescription());
}

// The field is cleared even when the component is already destroyed or no delegate was ever made,
// so no dead component stays in it. Another lifespan than the stored one loses the handler but
// leaves the field alone. A null argument with nothing stored changes nothing.
void TileInfoPanel::RemoveLifespanHandler(Lifespan* from)
{
    if (WidgetAlive(from) && lifespanHandler != nullptr)
        from->RemoveYearsLeftChangedHandler(lifespanHandler);
    if (from == lifespan)
        lifespan = nullptr;
}

void TileIcon::RegisterClass(srt::ClassBuilder<TileIcon>& c)
{
    c.extends<SelectableIcon>();
    c.field<&TileIcon::tile>("tile", srt::Private);
    c.field<&TileIcon::tileImage>("tileImage", srt::Private);
    c.field<&TileIcon::tileChangedHandler>("tileChangedHandler", srt::Private);
    // Registered as virtual methods under the plain names. The base class's work still happens
    // because each body calls SelectableIcon's version first.
    c.virtual_method<&TileIcon::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&TileIcon::OnDestroy_impl>("OnDestroy", srt::Family);
    c.method<&TileIcon::GetTile>("GetTile");
    c.method<&TileIcon::SetTile>("SetTile");
    c.method<&TileIcon::OnTileChanged>("OnTileChanged", srt::Private);
}

void TileInfoPanel::RegisterClass(srt::ClassBuilder<TileInfoPanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TileInfoPanel::tile>("tile", srt::Private);
    c.field<&TileInfoPanel::image>("image", srt::Private);
    c.field<&TileInfoPanel::nameText>("nameText", srt::Private);
    c.field<&TileInfoPanel::descriptionText>("descriptionText", srt::Private);
    c.field<&TileInfoPanel::lifespanBar>("lifespanBar", srt::Private);
    c.field<&TileInfoPanel::lifespanLabel>("lifespanLabel", srt::Private);
    c.field<&TileInfoPanel::lifespan>("lifespan", srt::Private);
    c.field<&TileInfoPanel::lifespanHandler>("lifespanHandler", srt::Private);
    c.method<&TileInfoPanel::Awake>("Awake", srt::Private);
    c.method<&TileInfoPanel::OnEnable>("OnEnable", srt::Private);
    c.method<&TileInfoPanel::GetTile>("GetTile");
    c.method<&TileInfoPanel::SetTile>("SetTile");
    c.method<&TileInfoPanel::Refresh>("Refresh");
    // Refresh finds this method by this string when it makes the delegate.
    c.method<&TileInfoPanel::OnLifespanChanged>("OnLifespanChanged", srt::Private);
    c.method<&TileInfoPanel::RemoveLifespanHandler>("RemoveLifespanHandler");
}

void RegisterTileWidgets(srt::ImageBuilder& image)
{
    image.add<TileIcon>("", "TileIcon");
    image.add<TileInfoPanel>("", "TileInfoPanel");
}
} // namespace kvgame
