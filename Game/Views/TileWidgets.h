#pragma once

// The HUD's pictures of a map tile: the icon that follows the tile's
// changes and the panel with its picture, texts and lifespan.
#include "Game/Views/HudIcons.h"

namespace KavelEngine::UI
{
struct Text;
}

namespace kvgame
{
struct Lifespan;
struct TileHandler;
struct YearsLeftChangedHandler;

struct TileIcon : SelectableIcon
{
    KV_CLASS(TileIcon);
    MapTile* tile;
    KavelEngine::UI::Image* tileImage;
    TileHandler* tileChangedHandler; // OnTileChanged, made once

    void Awake_impl();
    void OnDestroy_impl();
    MapTile* GetTile() { return tile; }
    void SetTile(MapTile* value);
    void OnTileChanged(MapTile* source);

private:
    void Unsubscribe();
};

struct TileInfoPanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(TileInfoPanel);
    MapTile* tile;
    KavelEngine::UI::Image* image;
    KavelEngine::UI::Text* nameText;
    KavelEngine::UI::Text* descriptionText;
    KavelEngine::Component* lifespanBar;   // bound views of the tile's lifespan
    KavelEngine::Component* lifespanLabel;
    Lifespan* lifespan;                    // the one subscribed to, or none
    YearsLeftChangedHandler* lifespanHandler; // OnLifespanChanged, made once

    void Awake();
    void OnEnable();
    MapTile* GetTile() { return tile; }
    void SetTile(MapTile* value);
    void Refresh();
    void OnLifespanChanged(int32_t yearsLeft);
    void RemoveLifespanHandler(Lifespan* from);
};

void RegisterTileWidgets(srt::ImageBuilder& image);
} // namespace kvgame
