// The quest log on the HUD canvas: a panel sliding in from the top with its
// header (page icon and title), the pages' area, the description of the
// chosen quest and the two arrows; the page prefab with its three columns,
// which stack their entries from the top; and the entry prefab with its
// two looks (started and not started), its reward line, its selection
// highlight and its completed and news markers.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
// Builds flat lists of objects in which a child names its parent by index, so a parent is pushed
// first and its index kept for its children. Small helpers turn a rectangle and some behaviours
// into an object and append it. AddQuestLogContent uses them for the panel in the scene and,
// through PageObjects and EntryObjects, for two prefabs whose own lists count from 0 again. It
// then records lookups under the same name constants the objects were built with. QuestLogTermKeys
// stands apart and just reads the scene.
constexpr float kLogWidth = 960.0f;
constexpr float kLogHeight = 600.0f;
// Has to fit a column: the pages' area is 960 - 40 = 920 wide, a third of that is about 306, and
// an entry takes 290 of it.
constexpr float kEntryWidth = 290.0f;
constexpr float kEntryHeight = 96.0f;
constexpr char kDefaultDescription[] = "";

// The layout values LogObject copies into a rect transform. As usual there, size is added to the
// span between the anchors, so it is the whole size only where both anchors coincide.
struct LogRect
{
    std::array<float, 2> anchorMin = {0.5f, 0.5f};
    std::array<float, 2> anchorMax = {0.5f, 0.5f};
    std::array<float, 2> position = {0, 0};
    std::array<float, 2> size = {100, 100};
    std::array<float, 2> pivot = {0.5f, 0.5f};
};

// A rectangle of `size` pinned at `anchor` (also its pivot), `position` away from it.
LogRect PinnedAt(std::array<float, 2> anchor, std::array<float, 2> position, std::array<float, 2> size)
{
    LogRect r;
    r.anchorMin = anchor;
    r.anchorMax = anchor;
    // With the pivot on the anchor, position is the gap between matching edges: anchor {1, 0} and
    // position {-6, 6} put the lower right corner 6 inside the parent's right edge and 6 above its
    // bottom.
    r.pivot = anchor;
    r.position = position;
    r.size = size;
    return r;
}

// A rectangle over the part of its parent from `from` to `to`.
LogRect Spanning(std::array<float, 2> from, std::array<float, 2> to)
{
    LogRect r;
    r.anchorMin = from;
    r.anchorMax = to;
    // The default of 100 by 100 would be added to the anchored span and make the rectangle
    // overhang it.
    r.size = {0, 0};
    return r;
}

// A UI object, its graphic drawn by a canvas renderer when it has one.
ContentObject LogObject(const std::string& name, int parent, const LogRect& rect,
                        std::vector<ContentBehaviour> behaviours, bool graphic)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    tools::RectTransformSource source;
    source.anchorMin = rect.anchorMin;
    source.anchorMax = rect.anchorMax;
    source.anchoredPosition = rect.position;
    source.sizeDelta = rect.size;
    source.pivot = rect.pivot;
    o.rectTransform = source;
    o.canvasRenderer = graphic;
    o.behaviours = std::move(behaviours);
    return o;
}

// Returns the new object's index, the value its children store as parent. An index outlives later
// pushes, where a reference could dangle once the vector reallocates.
int Push(std::vector<ContentObject>& objects, ContentObject o)
{
    objects.push_back(std::move(o));
    return static_cast<int>(objects.size()) - 1;
}

int Picture(std::vector<ContentObject>& objects, const std::string& name, int parent, const LogRect& rect,
            const std::array<float, 4>& color, const std::string& sprite = {})
{
    return Push(objects, LogObject(name, parent, rect, {UIImage(color, sprite, false)}, true));
}

int Label(std::vector<ContentObject>& objects, const std::string& name, int parent, const LogRect& rect,
          const std::string& text, int size, int alignment, const std::array<float, 4>& color = {1, 1, 1, 1})
{
    return Push(objects, LogObject(name, parent, rect, {UIText(text, size, color, alignment, false)}, true));
}

// Target, class and method are plain strings, so the compiler does not notice when a method such
// as OnClick or NextPage is renamed in its class; the name here has to follow.
UIListener LogCall(const std::string& target, const std::string& targetClass, const std::string& method)
{
    UIListener listener;
    listener.target = target;
    listener.targetClass = targetClass;
    listener.method = method;
    return listener;
}

// An arrow of the log's button bar with its caption.
void Arrow(std::vector<ContentObject>& objects, const std::string& name, int parent, float anchorX,
           const std::string& method, const std::string& caption)
{
    UISelectable selectable;
    selectable.targetGraphic = name;
    // The pivot follows anchorX, so an arrow at 0 starts at the bar's left edge and one at 1 ends
    // at its right edge, both inside the bar.
    const int button =
        Push(objects, LogObject(name, parent, PinnedAt({anchorX, 0.5f}, {0, 0}, {120, 56}),
                                {UIImage({0.25f, 0.3f, 0.45f, 1}),
                                 UIButton(selectable, {LogCall(names::kQuestLogObject, "QuestLog", method)})},
                                true));
    Label(objects, name + " Caption", button, Spanning({0, 0}, {1, 1}), caption, 30, 4);
}

// The page root is pushed first and so has index 0, which the columns use as their parent.
std::vector<ContentObject> PageObjects()
{
    std::vector<ContentObject> objects;
    Push(objects, LogObject(names::kQuestLogPageObject, -1, Spanning({0, 0}, {1, 1}),
                            {{"QuestLogPage", {Reference("entryPrefab", "Object", {names::kQuestLogEntryPrefabPath}, false)}}}, false));
    // Column c covers the width from c/3 to (c + 1)/3, so the middle one runs from about 0.33 to
    // 0.67 and the last ends exactly at 1.
    for (int c = 0; c < 3; ++c)
        Push(objects, LogObject(names::kQuestLogColumns[c], 0,
                                Spanning({static_cast<float>(c) / 3.0f, 0}, {static_cast<float>(c + 1) / 3.0f, 1}),
                                {UIVerticalLayoutGroup(8, 1)}, false));
    return objects;
}

// The entry: its own picture takes the touches for its button; below it the
// icon and its not-started look, the title with the not-started title on its
// first child, the reward line, the highlight and the two markers.
std::vector<ContentObject> EntryObjects()
{
    std::vector<ContentObject> objects;
    UISelectable selectable;
    selectable.targetGraphic = names::kQuestLogEntryObject;
    // The button names its target by the class Graphic, and the background lists that name among
    // its bases; the two strings belong together.
    selectable.targetGraphicClass = "Graphic";
    ContentBehaviour background = UIImage({0.18f, 0.16f, 0.14f, 0.9f});
    background.bases = {"Graphic"};
    Push(objects, LogObject(names::kQuestLogEntryObject, -1, PinnedAt({0.5f, 1}, {0, 0}, {kEntryWidth, kEntryHeight}),
                            {{"QuestLogEntry", {}},
                             background,
                             UIButton(selectable, {LogCall(names::kQuestLogEntryObject, "QuestLogEntry", "OnClick")}),
                             UILayoutElement(kEntryWidth, kEntryHeight, kEntryWidth, kEntryHeight)},
                            true));
    // Both icons share one rectangle, from 8 to 80 across, which leaves 8 before the texts at 88.
    Picture(objects, names::kQuestEntryIcon, 0, PinnedAt({0, 0.5f}, {8, 0}, {72, 72}), {1, 1, 1, 1});
    Picture(objects, "Not Started Icon", 0, PinnedAt({0, 0.5f}, {8, 0}, {72, 72}), {0.4f, 0.4f, 0.4f, 1},
            names::kMarkerSprite);
    const int title = Label(objects, names::kQuestEntryTitle, 0, PinnedAt({0, 1}, {88, -6}, {196, 52}), "", 18, 0);
    Label(objects, "Not Started Title", title, Spanning({0, 0}, {1, 1}), "?", 18, 0, {0.6f, 0.6f, 0.6f, 1});
    const int reward = Push(objects, LogObject(names::kQuestEntryReward, 0, PinnedAt({0, 0}, {88, 6}, {196, 32}), {}, false));
    Label(objects, "Reward Text", reward, Spanning({0, 0}, {1, 1}), "", 20, 3);
    // Covers the whole entry at a quarter opacity. Canvas siblings draw in order, so it tints the
    // icons and texts pushed before it but not the markers after it.
    Picture(objects, names::kQuestEntrySelection, 0, Spanning({0, 0}, {1, 1}), {1, 0.9f, 0.4f, 0.25f});
    Picture(objects, names::kQuestEntryCompleted, 0, PinnedAt({1, 0}, {-6, 6}, {24, 24}), {0.3f, 0.8f, 0.3f, 1},
            names::kMarkerSprite);
    Picture(objects, names::kQuestEntryNews, 0, PinnedAt({1, 1}, {-6, -6}, {18, 18}), {1, 0.2f, 0.2f, 1});
    return objects;
}
} // namespace

// Gives each map name once, in scene order, and an empty list when there is no main world at the
// root.
std::vector<std::string> QuestLogTermKeys(const ContentScene& game)
{
    std::vector<std::string> keys;
    // Stays -1 until the world's root is met, so children listed before their root would be
    // missed.
    int world = -1;
    for (size_t i = 0; i < game.objects.size(); ++i)
    {
        const ContentObject& o = game.objects[i];
        if (o.name == names::kMainWorld && o.parent < 0)
            world = static_cast<int>(i);
        // The maps are the world's children with a script of their own.
        else if (world >= 0 && o.parent == world && !o.particleSystem && !o.behaviours.empty() &&
                 std::find(keys.begin(), keys.end(), o.name) == keys.end())
            keys.push_back(o.name);
    }
    return keys;
}

void AddQuestLogContent(GameContent& content, ContentScene& game)
{
    // The last canvas object with the HUD's name wins. If there is none, -1 makes the log a root
    // object.
    int hud = -1;
    for (size_t i = 0; i < game.objects.size(); ++i)
        if (game.objects[i].name == names::kHud && game.objects[i].canvas)
            hud = static_cast<int>(i);
    // Refers to the vector itself, not to an element, so it stays valid while the pushes below
    // grow it.
    std::vector<ContentObject>& objects = game.objects;
    // Its panel shows and hides it; it starts hidden.
    const int log = Push(objects, LogObject(names::kQuestLogObject, hud,
                                            PinnedAt({0.5f, 0.5f}, {0, 0}, {kLogWidth, kLogHeight}),
                                            {{"QuestLog", {Reference("pagePrefab", "Object", {names::kQuestLogPagePrefabPath}, false)}},
                                             {"PanelAnimator", {Int("side", 1), Bool("startVisible", false),
                                                                Bool("slideInOnStart", false)}},
                                             UIImage({0.1f, 0.09f, 0.08f, 0.95f})},
                                            true));
    // The panel's 600 units from the top: header 12 to 76, pages 88 to 408, description 416 to
    // 512, buttons 524 to 584. The last two are pinned to the bottom, so a change of kLogHeight or
    // kEntryHeight shifts the gaps between them and the pages.
    const int header = Push(objects, LogObject(names::kQuestLogHeader, log,
                                               PinnedAt({0.5f, 1}, {0, -12}, {kLogWidth - 40, 64}), {}, false));
    Picture(objects, "Quest Log Icon", header, PinnedAt({0, 0.5f}, {0, 0}, {56, 56}), {1, 1, 1, 1});
    Label(objects, "Quest Log Title", header, PinnedAt({0, 0.5f}, {72, 0}, {kLogWidth - 120, 56}), "", 32, 3);
    Push(objects, LogObject(names::kQuestLogPages, log, PinnedAt({0.5f, 1}, {0, -88}, {kLogWidth - 40, 3 * kEntryHeight + 32}),
                            {}, false));
    Label(objects, names::kQuestLogDescription, log, PinnedAt({0.5f, 0}, {0, 88}, {kLogWidth - 40, 96}),
          kDefaultDescription, 20, 0);
    const int buttons = Push(objects, LogObject(names::kQuestLogButtons, log,
                                                PinnedAt({0.5f, 0}, {0, 16}, {kLogWidth - 40, 60}), {}, false));
    Arrow(objects, "Quest Log Previous", buttons, 0, "PreviousPage", "<");
    Arrow(objects, "Quest Log Next", buttons, 1, "NextPage", ">");

    content.prefabs.push_back({names::kQuestLogPagePrefabPath, PageObjects()});
    content.prefabs.push_back({names::kQuestLogEntryPrefabPath, EntryObjects()});

    // Scene names go with the scene's path, prefab children with their prefab's path, and
    // resources with no container. Objects named by a literal above, such as the captions, get no
    // lookup.
    for (const char* name : {names::kQuestLogObject, names::kQuestLogPages, names::kQuestLogButtons,
                             names::kQuestLogHeader, names::kQuestLogDescription})
        content.lookups.push_back({Lookup::kSceneObject, game.path, name});
    for (const char* path : {names::kQuestLogPagePrefabPath, names::kQuestLogEntryPrefabPath})
        content.lookups.push_back({Lookup::kResource, "", path});
    for (const char* column : names::kQuestLogColumns)
        content.lookups.push_back({Lookup::kPrefabObject, names::kQuestLogPagePrefabPath, column});
    for (const char* child : {names::kQuestEntryIcon, names::kQuestEntryTitle, names::kQuestEntryReward,
                              names::kQuestEntrySelection, names::kQuestEntryCompleted, names::kQuestEntryNews})
        content.lookups.push_back({Lookup::kPrefabObject, names::kQuestLogEntryPrefabPath, child});
}
} // namespace gamedata
