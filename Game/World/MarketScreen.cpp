/*
 * Runs the market as a stage on which the player walks between stalls and buys goods. Opening it
 * fills the stalls by index from the market tile's offers and prices, then walks the player in.
 * The first tap on a stall selects it and walks the player there; a second tap on the same stall
 * buys. The stall walks, purchases and the way out run as coroutines held in one handle, so a new
 * action stops the one before it, while inputEnabled shuts out taps during a purchase. The layout
 * is measured once, at the first opening, and Awake must have created the stall arrays by then.
 */
#include "Game/World/MarketScreen.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/BoundView.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/MarketNames.h"
#include "Game/World/MarketStall.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
namespace
{
using KavelEngine::Ref;
using KavelEngine::Transform;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

// Entering and leaving use the faster speed; walks to a stall take half of it.
constexpr float kEnterSpeed = 16.0f;
constexpr float kStallSpeed = 8.0f;
// The stall's walk point from its rectangle's bottom-left corner, in world units.
constexpr Vector3 kStallWalkOffset{0.8f, -1.0f, 0.0f};

template <class T> bool MarketAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}

srt::String* MarketTerm(const char* term)
{
    return TermLookup::Get(srt::StringNew(term));
}

void MarketSetText(Text* text, srt::String* value)
{
    if (MarketAlive(text))
        text->set_text(value);
}

// Without a live game controller or toast panel the message is dropped, so callers need no check
// of their own.
void MarketToast(srt::String* title, srt::String* text)
{
    MainGameController* game = MainGameController::GetInstance();
    ToastPanel* toasts = MarketAlive(game) ? game->GetToastPanel() : nullptr;
    if (MarketAlive(toasts))
        toasts->Enqueue(ToastPanel::MakeToast(title, text, nullptr, srt::StringNew(""), false));
}

// A missing price or an item that is not Loot counts as 0, so the gold toast can be built from
// whatever the stall holds.
int32_t LootAmount(Item* item)
{
    return MarketAlive(item) && srt::ObjectIsInstanceOf(item, srt::ClassOf<Loot>()) ? static_cast<Loot*>(item)->GetAmount()
                                                                                     : 0;
}

// The world corner `index` of a rect transform.
bool RectCorner(Transform* rect, int32_t index, Vector3& corner)
{
    // On failure `corner` is left as it was, so callers must use it only after a true result. The
    // class test comes first because the cast below is unchecked.
    if (!MarketAlive(rect) || !srt::ClassIsSubclassOf(rect->klass, srt::ClassOf<KavelEngine::RectTransform>()))
        return false;
    srt::Array<Vector3>* corners = kvapi::NewArray<Vector3>(4);
    static_cast<KavelEngine::RectTransform*>(rect)->GetWorldCorners(corners);
    corner = (*corners)[index];
    return true;
}
} // namespace

void MarketScreen::ctor()
{
    StagePanel::ctor();
    // Index 0 is a real stall, so "nothing selected" needs a value outside the range.
    selected = -1;
}

void MarketScreen::Awake()
{
    StagePanel::Awake();
    stalls = kvapi::NewArray<MarketStall*>(kStallCount);
    walkPoints = kvapi::NewArray<Vector2>(kStallCount);
    srt::Array<Ref<MarketStall>>* found = GetComponentsInChildren<MarketStall>(true);
    // Stalls take their index from the order in which the child search finds them, and that index
    // also picks the offer, the price and the walk point. Extra stalls are ignored; if there are
    // fewer, the remaining entries stay null, which is why later loops test each one.
    for (int32_t i = 0; found != nullptr && i < found->Length() && i < kStallCount; ++i)
        (*stalls)[i] = found->data()[i].object();
    if (Ref<BoundView> stats = GetComponentInChildren<BoundView>(true); stats != nullptr && MarketAlive(player))
        stats->SetSource(player);
    if (Ref<Transform> detail = ChildByName(this, names::kMarketDetail))
    {
        if (Ref<Transform> picture = detail->Find(srt::StringNew(names::kMarketDetailPicture)))
            detailImage = picture->GetComponent<Image>().object();
        // The order of the texts under the detail area decides their role: first the title, second
        // the description line. With one text the second stays null and MarketSetText skips it.
        srt::Array<Ref<Text>>* texts = detail->GetComponentsInChildren<Text>(true);
        const int32_t count = texts != nullptr ? texts->Length() : 0;
        detailTitle = count > 0 ? texts->data()[0].object() : nullptr;
        detailText = count > 1 ? texts->data()[1].object() : nullptr;
    }
    titleLabel = ChildComponentByName<Text>(this, names::kMarketTitle).object();
}

// The dialogs start hidden, so the first opening lays the points out (a
// Start message would wait, pending, until the first opening).
void MarketScreen::PlaceLayout()
{
    laidOut = true;
    EnsurePrepared();
    Vector3 corner{};
    if (RectCorner(ChildByName(this, names::kMarketCentreMarker).object(), 0, corner))
        centrePoint = ToStage(corner);
    // Corner 0 is the bottom-left one. The offset is added in world units before the conversion: a
    // corner at (3.0, 2.0) gives the world point (3.8, 1.0), which ToStage then turns into stage
    // coordinates. A stall that is missing or has no rect keeps its initial point.
    for (int32_t i = 0; i < kStallCount; ++i)
        if (MarketStall* stall = (*stalls)[i]; MarketAlive(stall) && RectCorner(stall->get_transform().object(), 0, corner))
            (*walkPoints)[i] = ToStage(Vector3{corner.x + kStallWalkOffset.x, corner.y + kStallWalkOffset.y, corner.z});
}

// An index out of range yields the zero vector, so the result alone does not tell a bad index from
// a point at the origin.
Vector2 MarketScreen::GetWalkPoint(int32_t index)
{
    return index >= 0 && index < kStallCount ? (*walkPoints)[index] : Vector2{};
}

// Accepts -1 and returns null for it, which lets StallRoutine ask for the previous stall when
// nothing was selected.
MarketStall* MarketScreen::GetStall(int32_t index)
{
    return index >= 0 && index < kStallCount ? (*stalls)[index] : nullptr;
}

// Passing null clears the area: the picture is switched off, not given an empty sprite, and both
// texts become empty strings.
void MarketScreen::ShowDetail(Item* good)
{
    const bool shown = MarketAlive(good);
    if (MarketAlive(detailImage))
    {
        detailImage->set_enabled(shown);
        if (shown)
            detailImage->set_sprite(good->GetSprite());
    }
    MarketSetText(detailTitle, shown ? good->GetTitle() : srt::StringNew(""));
    MarketSetText(detailText, shown ? good->GetDisplayName() : srt::StringNew(""));
}

void MarketScreen::Show_impl(srt::Object* location)
{
    if (!laidOut)
        PlaceLayout();
    StagePanel::Show_impl(location);
    // ReleaseCharacters_impl turns input off at the end of a visit, so each opening has to turn it
    // on again.
    inputEnabled = true;
    // For a location that is not a market the field becomes null, which also drops the market of
    // the previous visit, and the stalls are left unfilled.
    market = location != nullptr && srt::ObjectIsInstanceOf(location, srt::ClassOf<MarketTile>())
                 ? static_cast<MarketTile*>(location)
                 : nullptr;
    if (market == nullptr)
        return;
    MarketSetText(titleLabel, market->GetDisplayName());
    srt::List<Item*>* goods = market->GetOffers();
    srt::List<Item*>* prices = market->GetPrices();
    srt::String* label = MarketTerm(market->kind == kMarketKind ? names::kMarketStallTerm : names::kMarketStallOtherTerm);
    for (int32_t i = 0; i < kStallCount; ++i)
    {
        MarketStall* stall = (*stalls)[i];
        if (!MarketAlive(stall))
            continue;
        // Stall i shows offer i. With 3 offers, a stall at index 3 or above gets no good and is
        // hidden, as is one whose entry was set to null by an earlier purchase.
        Item* good = i < goods->get_Count() ? goods->get_Item(i) : nullptr;
        const bool stocked = MarketAlive(good);
        // A stocked stall is activated before its good and price are set, and an empty one is
        // hidden only after both are cleared, so a hidden stall keeps nothing from the last visit.
        if (stocked)
            stall->get_gameObject()->SetActive(true);
        stall->SetGood(stocked ? good : nullptr);
        // The price list may be shorter than the offers. A good without a price is then free,
        // since StallRoutine treats a missing price as affordable and skips the payment.
        stall->SetPrice(stocked && i < prices->get_Count() ? prices->get_Item(i) : nullptr);
        if (!stocked)
            stall->get_gameObject()->SetActive(false);
        stall->SetHighlighted(false);
        stall->SetLabel(label);
    }
    ShowDetail(nullptr);
    srt::Checked(player)->NotifyAllProperties();
    WalkPlayer(standPoint.x, standPoint.y, centrePoint.x, centrePoint.y, kEnterSpeed);
}

void MarketScreen::ReleaseCharacters_impl()
{
    StagePanel::ReleaseCharacters_impl();
    // Forgets the selection and the routine, so that the first tap of the next visit selects a
    // stall instead of buying and finds no old handle to stop.
    selected = -1;
    routine = nullptr;
    inputEnabled = false;
}

// Ignores the tap when input is off, the index has no stall, or the stall's good is gone. The last
// case also covers a stall just bought from, which stays selected.
void MarketScreen::SelectStall(int32_t index)
{
    MarketStall* stall = GetStall(index);
    if (!inputEnabled || !MarketAlive(stall) || !MarketAlive(stall->GetGood()))
        return;
    SoundPlayer::PlayClip10Or11();
    // Stops a walk still under way, so two routines do not move the player at once. A purchase
    // cannot be cut off here, because it holds inputEnabled false while it waits.
    if (routine != nullptr)
        StopCoroutine(routine);
    routine = StartCoroutine(StallRoutine(index));
}

// One routine serves both taps; comparing the index with the current selection tells them apart.
// Tapping stall 2, then 1, then 1 again selects 2, selects 1 and buys from 1.
srt::Enumerator MarketScreen::StallRoutine(int32_t index)
{
    MarketStall* stall = (*stalls)[index];
    const Vector2 point = (*walkPoints)[index];
    Character* who = srt::Checked(player);
    if (index != selected)
    {
        if (MarketStall* previous = GetStall(selected); MarketAlive(previous))
            previous->SetHighlighted(false);
        // Recorded before the walk starts, so a second tap during the walk already counts as the
        // purchase.
        selected = index;
        stall->SetHighlighted(true);
        ShowDetail(stall->GetGood());
        co_yield static_cast<srt::Object*>(WalkPlayerFromHere(point.x, point.y, kStallSpeed));
        who->SetFacing(false);
        co_return;
    }
    // The purchase tap.
    who->SetWalking(false);
    Transform* body = who->get_transform().object();
    // The second tap may have stopped the walk halfway, so the player is set down at the stall's
    // point. Depth is kept from the current position, as walk points have just x and y.
    body->set_localPosition(Vector3{point.x, point.y, body->get_localPosition().z});
    Item* good = stall->GetGood();
    Item* price = stall->GetPrice();
    const bool canAfford = !MarketAlive(price) || who->CanAfford(price);
    const bool hasRoom = who->GetFreeSlotFor(good) >= 0;
    // Room is checked before gold, so a player short of both sees just the first toast. Either
    // refusal leaves the selection and input as they were, and another tap on the stall tries
    // again.
    if (!hasRoom)
    {
        MarketToast(MarketTerm(names::kMarketNoRoomTitleTerm), MarketTerm(names::kMarketNoRoomTextTerm));
        co_return;
    }
    if (!canAfford)
    {
        auto* args = kvapi::NewArray<srt::Object*>(4);
        (*args)[0] = srt::Box(who->GetGold());
        (*args)[1] = srt::Box(LootAmount(price));
        (*args)[2] = ItemDatabase::GetLootSprite(5);
        (*args)[3] = srt::NumberToString(LootAmount(price));
        MarketToast(MarketTerm(names::kMarketNoGoldTitleTerm),
                    srt::StringOps::Format(MarketTerm(names::kMarketNoGoldTextTerm), args));
        co_return;
    }
    // Taps and Leave are refused from here until the good has been handed over. Otherwise a tap
    // during the wait below would stop this routine after the payment.
    inputEnabled = false;
    if (MarketAlive(price))
        who->Pay(price);
    who->SetAnimatorTriggerA();
    stall->SetHighlighted(false);
    // The local `good` keeps the item for the handover after the stall has let go of it.
    stall->SetGood(nullptr);
    stall->SetPrice(nullptr);
    ShowDetail(nullptr);
    MainGameController* game = MainGameController::GetInstance();
    LootPresenter* presenter = MarketAlive(game) ? game->GetLootPresenter() : nullptr;
    // With a presenter the routine waits for its loot sequence; without one the item goes straight
    // to the player, so a paid good is still delivered.
    if (MarketAlive(presenter))
        co_yield static_cast<srt::Object*>(presenter->GiveLoot(good, stall->get_transform().object()));
    else
        who->ReceiveItem(good);
    // The sold entry is set to null instead of being removed. Removal would shift later offers
    // down: selling index 1 of 4 would pair the offer from index 2 with price 1 at the next
    // opening.
    if (MarketAlive(market))
        if (srt::List<Item*>* goods = market->GetOffers(); index < goods->get_Count())
            goods->set_Item(index, nullptr);
    inputEnabled = true;
}

void MarketScreen::Leave()
{
    if (!inputEnabled)
        return;
    SoundPlayer::PlayClip10Or11();
    // Clearing the selection means that a stall tapped during the way out is treated as a first
    // tap, not as a purchase.
    selected = -1;
    if (routine != nullptr)
        StopCoroutine(routine);
    routine = StartCoroutine(LeaveRoutine());
}

srt::Enumerator MarketScreen::LeaveRoutine()
{
    // Leave has already cleared `selected`, so the highlighted stall is no longer known and the
    // mark is removed from all of them.
    for (int32_t i = 0; i < kStallCount; ++i)
        if (MarketStall* stall = (*stalls)[i]; MarketAlive(stall))
            stall->SetHighlighted(false);
    // Close waits for the walk to finish. Input stays on meanwhile, so a tap on a stocked stall
    // stops this routine and the visit goes on.
    co_yield static_cast<srt::Object*>(WalkPlayerFromHere(standPoint.x, standPoint.y, kEnterSpeed));
    Close();
}

// Repeats the tap on the selected stall, which StallRoutine takes as the purchase. With no
// selection it does nothing.
void MarketScreen::ReselectStall()
{
    if (selected >= 0)
        SelectStall(selected);
}

// Looks at offer 0 and no further: if that one is sold, nothing is selected even when others
// remain. If stall 0 is already selected, this call buys from it.
void MarketScreen::SelectFirstStall()
{
    if (!MarketAlive(market))
        return;
    srt::List<Item*>* goods = market->GetOffers();
    if (goods->get_Count() > 0 && MarketAlive(goods->get_Item(0)))
        SelectStall(0);
}

void MarketScreen::RegisterClass(srt::ClassBuilder<MarketScreen>& c)
{
    c.extends<StagePanel>();
    c.field<&MarketScreen::market>("market", srt::Private);
    c.field<&MarketScreen::centrePoint>("centrePoint", srt::Private);
    c.field<&MarketScreen::stalls>("stalls", srt::Private);
    c.field<&MarketScreen::walkPoints>("walkPoints", srt::Private);
    c.field<&MarketScreen::selected>("selected", srt::Private);
    c.field<&MarketScreen::routine>("routine", srt::Private);
    c.field<&MarketScreen::detailImage>("detailImage", srt::Private);
    c.field<&MarketScreen::detailTitle>("detailTitle", srt::Private);
    c.field<&MarketScreen::detailText>("detailText", srt::Private);
    c.field<&MarketScreen::titleLabel>("titleLabel", srt::Private);
    c.field<&MarketScreen::inputEnabled>("inputEnabled", srt::Private);
    c.field<&MarketScreen::laidOut>("laidOut", srt::Private);
    c.constructor<&MarketScreen::ctor>();
    c.method<&MarketScreen::Awake>("Awake", srt::Private);
    // Registered under the name without the _impl suffix, with the virtual form, so that a call to
    // Show through the base type arrives here. ReleaseCharacters follows the same pattern.
    c.virtual_method<&MarketScreen::Show_impl>("Show");
    c.virtual_method<&MarketScreen::ReleaseCharacters_impl>("ReleaseCharacters");
    c.method<&MarketScreen::SelectStall>("SelectStall");
    c.method<&MarketScreen::SelectFirstStall>("SelectFirstStall");
    c.method<&MarketScreen::ReselectStall>("ReselectStall");
    c.method<&MarketScreen::Leave>("Leave");
    c.method<&MarketScreen::GetMarket>("GetMarket");
}

void RegisterMarketScreen(srt::ImageBuilder& image)
{
    image.add<MarketScreen>("", "MarketScreen");
}
} // namespace kvgame
