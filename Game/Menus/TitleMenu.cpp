/*
 * Drives the title scene as a set of numbered pages, each made of object groups that are switched
 * on or off together. A page change goes through SetPageAnimated, which marks the menu busy and
 * starts SwitchPageRoutine; that fades everything out, waits, and calls ShowPage to set up the new
 * groups and end the busy state. Start picks the first page or shows the load-failed message,
 * whose answer runs Start again. StartGame leaves the page system, shows the loading group and
 * loads the next scene. While the busy page is set, page changes, back and the address buttons do
 * nothing.
 */
#include "Game/Menus/TitleMenu.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Graphics/Text.h"

#include <initializer_list>
#include <limits>
#include <vector>

namespace kvgame
{
using KavelEngine::GameObject;
using KavelEngine::Ref;
using KavelEngine::UI::Text;

namespace
{
// The groups by their place in the switch's fade-out order.
enum TitleGroup : int32_t
{
    // These values index the array in Group, so both lists must keep the same order: Backdrop is 0
    // and Page8 is 13. A group inserted in one place only would shift the ones after it.
    Backdrop,
    Title,
    Main,
    Page3,
    Slots,
    Page3Side,
    Page4,
    Page5,
    Loading,
    Header,
    Page1,
    Navigation,
    GameOver,
    Page8,
};

srt::String* TitleTerm(const char* term)
{
    return TermLookup::Get(srt::StringNew(term));
}

// A group not assigned in the scene is skipped, so the page lists need no checks of their own.
void TitleSetActive(GameObject* group, bool active)
{
    if (Ref<GameObject>(group) != nullptr)
        group->SetActive(active);
}

void TitleFade(GameObject* group, bool hide)
{
    if (Ref<GameObject>(group) == nullptr)
        return;
    // The fader is called by name with pointers to its two arguments, here the parameter itself
    // and a local copy of the constant. A hide of true fades out, false fades in.
    float seconds = TitleMenu::kFadeSeconds;
    void* args[] = {&hide, &seconds};
    CallByName(ComponentByName(group->get_transform().object(), names::kFaderType), "Fade", args, 2);
}

void TitleDeactivateChild(GameObject* group, const char* name)
{
    if (Ref<GameObject>(group) == nullptr)
        return;
    if (Ref<KavelEngine::Transform> child = ChildByName(group->get_transform().object(), name))
        child->get_gameObject()->SetActive(false);
}

// The logo's animator is a component found by its type name: its members are
// resolved by scripting name when called, and one that finds nothing raises
// as a declared wrapper would.
template <class F> F* TitleAnimatorCall(const char* scriptingName)
{
    // F must match the native function's real signature, since the lookup goes by the name string
    // and the compiler cannot compare the two.
    F* function = srt::ResolveInternalCall<F>(scriptingName);
    if (function == nullptr)
        kvapi::RaiseMissingBinding(scriptingName);
    return function;
}

void TitleOpen(const char* address)
{
    KavelEngine::Application::OpenURL(srt::StringNew(address));
}
} // namespace

GameObject* TitleMenu::Group(int32_t index)
{
    // Listed in the order of TitleGroup. An index outside 0 to 13 gives null, which TitleSetActive
    // and TitleFade pass over.
    GameObject* groups[kGroupCount] = {backdrop,  titleGroup,   mainGroup, page3Group,      slotGroup,
                                       page3SideGroup, page4Group, page5Group, loadingGroup, headerGroup,
                                       page1Group, navigationGroup, gameOverGroup, page8Group};
    return index >= 0 && index < kGroupCount ? groups[index] : nullptr;
}

void TitleMenu::Awake()
{
    if (Ref<GameObject>(logoObject) != nullptr)
        if (KavelEngine::Component* animator = ComponentByName(logoObject->get_transform().object(), names::kAnimatorType))
        {
            // Play takes the state as a hash, so the name is converted first.
            const int32_t hash = TitleAnimatorCall<int32_t(ScriptingObject*)>(
                "KavelEngine.Animator::StringToHash(System.String)")(kvapi::ToBinding(srt::StringNew(names::kLogoState)));
            // The -1 and the negative infinity are the values Play uses by default: no particular
            // layer and no chosen start time.
            TitleAnimatorCall<void(ScriptingObject*, int32_t, int32_t, float)>(
                "KavelEngine.Animator::Play(System.Int32,System.Int32,System.Single)")(
                kvapi::ToBinding(animator), hash, -1, -std::numeric_limits<float>::infinity());
        }
    if (Ref<Text>(loadingLabel) != nullptr)
        loadingLabel->set_text(srt::StringNew(""));
    // A paused game may have left time stopped.
    KavelEngine::Time::set_timeScale(1.0f);
    srt::Array<Ref<ToastPanel>>* panels = KavelEngine::Object::FindObjectsOfType<ToastPanel>();
    // Takes the first panel found; with none in the scene, notices and greetings are left out.
    toastPanel = panels != nullptr && panels->Length() > 0 ? panels->data()[0].object() : nullptr;
}

void TitleMenu::Start()
{
    DebugOptions* options = DebugOptions::GetInstance();
    // Turns an object the Ref test counts as missing into a plain null, so the checks below can be
    // simple ones.
    if (Ref<DebugOptions>(options) == nullptr)
        options = nullptr;
    if (options != nullptr && options->loadFailed)
    {
        // Cleared before the message is shown, because the answer calls Start again, which must
        // then take the other branch and open a page.
        options->loadFailed = false;
        auto* labels = srt::Array<srt::String*>::New(2);
        // The order matters: a label's place is the number handed to OnLoadFailedChoice, where 0
        // means the support page.
        labels->data()[0] = TitleTerm(names::kLoadFailedSupportTerm);
        labels->data()[1] = TitleTerm(names::kTermCancel);
        // Finds the method by its registered name and its single parameter, so the name here, the
        // one in RegisterClass and the method's signature have to change together.
        auto* onButton = static_cast<MessageBoxButtonHandler*>(srt::DelegateNew(
            srt::ClassOf<MessageBoxButtonHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<TitleMenu>(), "OnLoadFailedChoice", 1, srt::kLookupInstanceOnly)));
        MessageBox::Show(TitleTerm(names::kLoadFailedTitleTerm), TitleTerm(names::kLoadFailedTextTerm), nullptr,
                         onButton, 1, labels);
    }
    else
    {
        // Page 0 is the normal start; page 6 is used when the options say the game has returned to
        // its end page.
        int32_t target = 0;
        if (options != nullptr && options->returnToEndPage)
        {
            target = 6;
            if (!DebugOptions::IsMobile())
                ShowUnlockNotice();
        }
        // Gives the field a page other than the busy one first, since SetPageAnimated refuses to
        // act while the menu is busy.
        page = target;
        SetPageAnimated(target);
    }
    // Called directly so that the stored settings take effect even if the panel is not opened.
    // When Start runs a second time, Init returns early.
    srt::Checked(settingsPanel)->Init();
}

// One notice per finished game, each flag once: the record keeps them.
void TitleMenu::ShowUnlockNotice()
{
    // Flags not yet known are read from the record, so a missing array does
    // not lose the unlocks the file holds; none there counts as ten false.
    srt::Array<bool>* flags = SaveSlots::GetKnownUnlockFlags();
    const char* text = nullptr;
    KavelEngine::Sprite* icon = nullptr;
    // One notice per call: the first call sets flag 0, the next sets flag 1, and later ones return
    // without saving. SettingsMenu shows its filter toggles by these same indices.
    if (!(*flags)[0])
    {
        text = names::kUnlockNoticeATerm;
        icon = noticeIcon1;
        (*flags)[0] = true;
    }
    else if (!(*flags)[1])
    {
        text = names::kUnlockNoticeBTerm;
        icon = noticeIcon2;
        (*flags)[1] = true;
    }
    else
        return;
    // The flag is already set, so a scene without a toast panel still records the unlock.
    if (Ref<ToastPanel>(toastPanel) != nullptr)
        toastPanel->Show(TitleTerm(names::kUnlockNoticeTitleTerm), TitleTerm(text), icon, nullptr, true);
    (void)SaveSlots::saveRecord();
}

void TitleMenu::OnLoadFailedChoice(int32_t button)
{
    if (button == 0)
        TitleOpen(names::kSupportAddress);
    // loadFailed is false by now, so whichever button was pressed, this run goes on to a page.
    Start();
}

void TitleMenu::SetPageAnimated(int32_t value)
{
    // Presses during a running switch are dropped, not queued; the first target wins.
    if (page == kBusyPage)
        return;
    page = kBusyPage;
    if (switchRoutine != nullptr)
        StopCoroutine(switchRoutine);
    // Kept so that a routine still held here can be stopped; the routine clears the field itself
    // once its wait is over.
    switchRoutine = StartCoroutine(SwitchPageRoutine(value));
}

srt::Enumerator TitleMenu::SwitchPageRoutine(int32_t value)
{
    // Fades every group rather than only those of the old page, so the routine need not know which
    // page it leaves.
    for (int32_t i = 0; i < kGroupCount; ++i)
        TitleFade(Group(i), true);
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    // Lets the fade-out show before ShowPage switches groups off, which would cut it short.
    wait->ctor(kSwitchSeconds);
    co_yield static_cast<srt::Object*>(wait);
    // Cleared before ShowPage, so the field no longer names a routine that has done its waiting.
    switchRoutine = nullptr;
    ShowPage(value);
}

void TitleMenu::SetHeader(const char* term)
{
    // The true finds the label even while the header group is inactive.
    if (Ref<GameObject>(headerGroup) == nullptr)
        return;
    if (Ref<Text> label = headerGroup->GetComponentInChildren<Text>(true))
        label->set_text(TitleTerm(term));
}

void TitleMenu::ShowPage(int32_t value)
{
    // Replaces the busy page, so input is accepted again from here on.
    page = value;
    struct PageSetUp
    {
        // Groups in neither on nor off keep the state the previous page left them in, so a new
        // page has to list each group whose state it depends on.
        std::vector<int32_t> on;
        std::vector<int32_t> off;
        // Null leaves the header's text as it was.
        const char* header;
        std::vector<int32_t> fadeIn;
    };
    PageSetUp setUp;
    switch (value)
    {
    case 0:
        setUp = {{Title, Main},
                 {Backdrop, Page3, Slots, Page3Side, Page4, Page5, Loading, Header, Page1, Navigation, GameOver, Page8},
                 nullptr,
                 {Title, Main}};
        break;
    case 1:
        setUp = {{Slots, Header, Page1, Navigation},
                 {Title, Main, Page3, Page3Side, Page4, Page5, Loading, GameOver, Page8},
                 names::kTitleSlotsTerm,
                 {Backdrop, Header, Page1, Navigation, Slots}};
        break;
    case 2:
        // Backdrop and Header are in neither list, so they stay as the page before left them.
        setUp = {{Slots},
                 {Title, Main, Page3, Page3Side, Page4, Page5, Loading, Page1, Navigation, GameOver, Page8},
                 names::kTitleSlotsTerm,
                 {Slots}};
        break;
    case 3:
        // Header is in neither list but is faded in: coming from page 1, 5 or 8 it is already
        // active and only has to become visible again.
        setUp = {{Backdrop, Page3, Page3Side, Navigation},
                 {Title, Main, Slots, Page4, Page5, Loading, Page1, GameOver, Page8},
                 names::kTitlePage3Term,
                 {Backdrop, Header, Navigation, Page3Side, Page3}};
        break;
    case 4:
        setUp = {{Page4},
                 {Title, Main, Page3, Slots, Page3Side, Page5, Loading, Page1, Navigation, GameOver, Page8},
                 names::kTitlePage4Term,
                 {}};
        break;
    case 5:
        setUp = {{Backdrop, Page5, Header, Navigation},
                 {Title, Main, Page3, Slots, Page3Side, Page4, Loading, Page1, GameOver, Page8},
                 names::kTitlePage5Term,
                 {Backdrop, Header, Page5, Navigation}};
        break;
    case 6:
        setUp = {{Backdrop, GameOver},
                 {Title, Main, Page3, Slots, Page3Side, Page4, Page5, Loading, Header, Page1, Navigation, Page8},
                 nullptr,
                 {Backdrop, GameOver}};
        break;
    case 8:
        setUp = {{Backdrop, Header, Navigation, Page8},
                 {Title, Main, Page3, Slots, Page3Side, Page4, Page5, Loading, Page1, GameOver},
                 names::kTitlePage8Term,
                 {Backdrop, Header, Page8, Navigation}};
        break;
    default:
        // 7 is the busy page and others are no page: only the number is kept.
        return;
    }
    // The groups go on first, then the others off, and the fades come last, when the active states
    // and texts are in place.
    for (int32_t group : setUp.on)
        TitleSetActive(Group(group), true);
    for (int32_t group : setUp.off)
        TitleSetActive(Group(group), false);
    if (setUp.header != nullptr)
        SetHeader(setUp.header);
    // Extra work that belongs to single pages. Pages 1 and 2 both show the slots and refresh them.
    // Page 6 clears returnToEndPage, so the next Start opens page 0 instead of coming back here.
    if (value == 0)
    {
        TitleDeactivateChild(titleGroup, names::kTitleHiddenChild);
        if (Ref<GameObject>(titleGroup) != nullptr)
            if (Ref<KavelEngine::Transform> label = ChildByName(titleGroup->get_transform().object(), names::kTitleWelcomeLabel))
                if (Ref<Text> text = label->GetComponent<Text>())
                    text->set_text(TitleTerm(names::kTitleWelcomeTerm));
    }
    else if (value == 1 || value == 2)
        RefreshSaveSlots();
    else if (value == 3)
        TitleDeactivateChild(page3Group, names::kPage3HiddenChild);
    else if (value == 6)
        if (DebugOptions* options = DebugOptions::GetInstance(); Ref<DebugOptions>(options) != nullptr)
            options->returnToEndPage = false;
    for (int32_t group : setUp.fadeIn)
        TitleFade(Group(group), false);
    if (value == 0)
        GreetHoliday();
}

// At most once per visit of the title scene, on the first page 0.
void TitleMenu::GreetHoliday()
{
    const int32_t holiday = HolidayCalendar::GetCurrentHoliday();
    if (holiday == 0 || holidayGreeted)
        return;
    // Set before the panel is looked for, so the greeting counts as given even if there is nothing
    // to show it on.
    holidayGreeted = true;
    if (Ref<ToastPanel>(toastPanel) == nullptr)
        return;
    // Only holidays 4 and 6 have a text; any other number ends here without a message.
    if (holiday == 4)
        toastPanel->Show(TitleTerm(names::kHalloweenTitleTerm), TitleTerm(names::kHalloweenTextTerm), halloweenIcon,
                         srt::StringNew(""), false);
    else if (holiday == 6)
        toastPanel->Show(TitleTerm(names::kChristmasTitleTerm), TitleTerm(names::kChristmasTextTerm), christmasIcon,
                         srt::StringNew(""), false);
}

void TitleMenu::Back()
{
    // The pages form a tree with 0 at its root: from page 8 the steps back are 3, then 1, then 0.
    // A new page needs a case here, or its back button does nothing.
    switch (page)
    {
    case 1: SetPageAnimated(0); break;
    case 2:
    case 3:
    case 4:
    case 6: SetPageAnimated(1); break;
    case 5:
    case 8: SetPageAnimated(3); break;
    default: break; // page 0 has no back control; 7 is busy
    }
}

void TitleMenu::StartGame()
{
    // Blocks a start in the middle of a page switch as well as a second load after the first.
    if (page == kBusyPage || loadOperation != nullptr)
        return;
    // Not followed by ShowPage, so the menu stays busy until the new scene takes over.
    page = kBusyPage;
    if (Ref<Text>(loadingLabel) != nullptr)
        loadingLabel->set_enabled(true);
    // Switches at once, without fades. Title is in neither list and keeps its state; of the others
    // only the loading group is on.
    for (int32_t group : {Main, Slots, Page3Side, Page4, Page5, Backdrop, Page3})
        TitleSetActive(Group(group), false);
    TitleSetActive(loadingGroup, true);
    for (int32_t group : {Header, Page1, Navigation, GameOver, Page8})
        TitleSetActive(Group(group), false);
    using KavelEngine::SceneManagement::SceneManager;
    // The game scene is the next one in the build order: from index 0 this loads index 1.
    // PauseMenu goes back by the same single step.
    const int32_t active = SceneManager::GetActiveScene().get_buildIndex();
    loadOperation = SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, active + 1, false, false);
    (void)StartCoroutine(LoadRoutine());
}

srt::Enumerator TitleMenu::LoadRoutine()
{
    while (loadOperation != nullptr && !loadOperation->get_isDone())
    {
        // Yielding null resumes on the next frame, so this checks the load once per frame and
        // first sets the label's text a frame after the start.
        co_yield static_cast<srt::Object*>(nullptr);
        if (Ref<Text>(loadingLabel) != nullptr)
            loadingLabel->set_text(TitleTerm(names::kTitleLoadingTerm));
    }
}

void TitleMenu::OnPlayPressed()
{
    SoundPlayer::PlayClip(3, 0.3f, 1.0f);
    SetPageAnimated(1);
}

void TitleMenu::PlayClickSound()
{
    // The integer range leaves out its upper end, so the draw is 0 or 1: about half the clicks
    // vary in pitch by up to 5 percent, and the rest play at exactly 1.
    const float pitch = KavelEngine::Random::RandomRangeInt(0, 2) == 1 ? KavelEngine::Random::Range(0.95f, 1.05f) : 1.0f;
    SoundPlayer::PlayClip(0, 1.0f, pitch);
}

void TitleMenu::OpenHomePage()
{
    // Opens nothing during a page switch or while the game is loading.
    if (page != kBusyPage)
        TitleOpen(names::kHomePageAddress);
}

void TitleMenu::OpenAddress(srt::String* url)
{
    if (page != kBusyPage)
        KavelEngine::Application::OpenURL(url);
}

void TitleMenu::RefreshPage8Header()
{
    // The header is shared between pages, so it is rewritten only while page 8 is the one showing.
    if (page == 8)
        SetHeader(names::kTitlePage8Term);
}

void TitleMenu::RefreshSaveSlots()
{
    if (Ref<GameObject>(slotGroup) == nullptr)
        return;
    // The slot views are found by type name, inactive ones included, and told to refresh by method
    // name, so this code needs no header of theirs.
    for (KavelEngine::Component* view :
         ComponentsOfTypeName(slotGroup->GetComponentsInChildren<KavelEngine::Component>(true), names::kSaveSlotViewType))
        CallByName(view, "Refresh");
}

void TitleMenu::RegisterClass(srt::ClassBuilder<TitleMenu>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TitleMenu::loadOperation>("loadOperation", srt::Private);
    c.field<&TitleMenu::backdrop>("backdrop");
    c.field<&TitleMenu::titleGroup>("titleGroup");
    c.field<&TitleMenu::mainGroup>("mainGroup");
    c.field<&TitleMenu::page3Group>("page3Group");
    c.field<&TitleMenu::slotGroup>("slotGroup");
    c.field<&TitleMenu::page3SideGroup>("page3SideGroup");
    c.field<&TitleMenu::page4Group>("page4Group");
    c.field<&TitleMenu::page5Group>("page5Group");
    c.field<&TitleMenu::logoObject>("logoObject");
    c.field<&TitleMenu::loadingLabel>("loadingLabel");
    c.field<&TitleMenu::loadingGroup>("loadingGroup");
    c.field<&TitleMenu::headerGroup>("headerGroup");
    c.field<&TitleMenu::page1Group>("page1Group");
    c.field<&TitleMenu::navigationGroup>("navigationGroup");
    c.field<&TitleMenu::gameOverGroup>("gameOverGroup");
    c.field<&TitleMenu::page8Group>("page8Group");
    c.field<&TitleMenu::page>("page", srt::Private);
    c.field<&TitleMenu::settingsPanel>("settingsPanel");
    c.field<&TitleMenu::toastPanel>("toastPanel", srt::Private);
    c.field<&TitleMenu::noticeIcon1>("noticeIcon1");
    c.field<&TitleMenu::noticeIcon2>("noticeIcon2");
    c.field<&TitleMenu::halloweenIcon>("halloweenIcon");
    c.field<&TitleMenu::christmasIcon>("christmasIcon");
    c.field<&TitleMenu::holidayGreeted>("holidayGreeted", srt::Private);
    c.field<&TitleMenu::switchRoutine>("switchRoutine", srt::Private);
    c.method<&TitleMenu::Awake>("Awake", srt::Private);
    c.method<&TitleMenu::Start>("Start", srt::Private);
    c.method<&TitleMenu::GoToPage>("GoToPage");
    c.method<&TitleMenu::SetPageAnimated>("SetPageAnimated");
    c.method<&TitleMenu::ShowPage>("ShowPage");
    c.method<&TitleMenu::Back>("Back");
    c.method<&TitleMenu::StartGame>("StartGame");
    c.method<&TitleMenu::OnPlayPressed>("OnPlayPressed");
    c.method<&TitleMenu::PlayClickSound>("PlayClickSound");
    c.method<&TitleMenu::OpenHomePage>("OpenHomePage");
    c.method<&TitleMenu::OpenAddress>("OpenAddress");
    c.method<&TitleMenu::RefreshPage8Header>("RefreshPage8Header");
    c.method<&TitleMenu::RefreshSaveSlots>("RefreshSaveSlots");
    // Start looks this name up to build its message callback; without this entry the lookup would
    // have nothing to find.
    c.method<&TitleMenu::OnLoadFailedChoice>("OnLoadFailedChoice");
    c.method<&TitleMenu::LoadRoutine>("LoadRoutine", srt::Private);
    c.method<&TitleMenu::SwitchPageRoutine>("SwitchPageRoutine", srt::Private);
}

void RegisterTitleMenu(srt::ImageBuilder& image)
{
    image.add<TitleMenu>("", "TitleMenu");
}
} // namespace kvgame
