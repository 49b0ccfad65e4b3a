// The settings menu on the UI toolkit's own controls: what a first run
// shows, the filter group and the unlock flags, the filter switch on every
// camera, and the setters' labels and stored values.
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/CameraEffectBase.h"
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/NoiseEffects.h"
#include "Game/ImageEffects/ToneCorrections.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Menus/SettingsNames.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tests/CharacterFakes.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace game_test;
using KavelEngine::Camera;
using KavelEngine::Ref;
using KavelEngine::Transform;
using KavelEngine::UI::Slider;
using KavelEngine::UI::Text;
using KavelEngine::UI::Toggle;
using KavelEngine::UI::ToggleGroup;
using kvgame::GameSettings;
using kvgame::SettingsMenu;
namespace names = kvgame::names;

// Behaviours that count as active and enabled (the controls); the labels
// are not, so showing a text only stores it.
bool MenuIsActiveAndEnabled(ScriptingObject* behaviour)
{
    // Membership in the set is the whole answer, so a control made without Live reads as inactive
    // here.
    return g_Engine.activeBehaviours.count(behaviour) != 0;
}

// A filter toggle's change event, as the scene wires it: the toggle's number
// goes to the menu.
struct FilterRelay : srt::Object
{
    KV_CLASS(FilterRelay);
    // BuildMenu sets both fields before it adds the listener, because OnValue follows the menu
    // pointer without a null check.
    SettingsMenu* menu;
    int32_t filter;
    // The new state is dropped, so switching a toggle on and switching it off reach the menu as
    // the same call. OnFilterToggle has to learn from elsewhere which of the two happened.
    void OnValue(bool) { menu->OnFilterToggle(filter); }
};
void FilterRelay::RegisterClass(srt::ClassBuilder<FilterRelay>& c)
{
    c.field<&FilterRelay::menu>("menu");
    c.field<&FilterRelay::filter>("filter");
    // BuildMenu looks the method up by this string when it makes the delegate, so a rename has to
    // be made in both places.
    c.method<&FilterRelay::OnValue>("OnValue");
}
const srt::ImageRegistration kSettingsTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<FilterRelay>("SettingsTest", "FilterRelay"); },
};
// The comma expression runs the declaration during static initialisation and then yields true,
// which gives SetUp something to assert on. The 1 is the length of kSettingsTestImage and must
// grow with that array.
const bool g_SettingsTestImage = (srt::DeclareImage("SettingsMenuTests.dll", kSettingsTestImage, 1), true);

// A camera with the five effects the scenes give it.
struct TestCamera
{
    Camera* camera;
    KavelEngine::Behaviour* bloom;
    KavelEngine::Behaviour* vignette;
    // Filter 0 switches this one; filter 1 switches the second and the third together.
    KavelEngine::Behaviour* first;
    KavelEngine::Behaviour* second;
    KavelEngine::Behaviour* third;
};

class SettingsMenuTest : public ::testing::Test
{
protected:
    // A deque keeps its elements at their addresses while it grows at the end, so a FakeTransform
    // already handed to NewTransform stays where it is. A vector would move the earlier ones.
    std::deque<FakeTransform> m_Places;
    SettingsMenu* m_Menu = nullptr;
    Toggle* m_Particles = nullptr;
    Toggle* m_Effects = nullptr;
    Toggle* m_Holidays = nullptr;
    Slider* m_Zoom = nullptr;
    Slider* m_Music = nullptr;
    Slider* m_Sound = nullptr;
    Text* m_ZoomLabel = nullptr;
    Text* m_MusicLabel = nullptr;
    Text* m_SoundLabel = nullptr;
    ToggleGroup* m_Group = nullptr;
    std::vector<Toggle*> m_Filters;
    std::vector<TestCamera> m_Cameras;
    KavelEngine::AudioSource* m_MusicSource = nullptr;

    // This can run twice on one fixture object, since the first-run test calls it again for each
    // platform. Whatever a round leaves behind that a later check counts has to be reset here.
    void SetUp() override
    {
        ASSERT_TRUE(g_SettingsTestImage);
        ASSERT_TRUE(StartCharacterTestEngine());
        // The static's initialiser runs once per process, so the internal call is replaced at the
        // first test and later set-ups skip it.
        static const bool registered = []
        {
            srt::RegisterInternalCall("KavelEngine.Behaviour::get_isActiveAndEnabled", &MenuIsActiveAndEnabled);
            return true;
        }();
        ASSERT_TRUE(registered);
        // Without the two clears a second SetUp would leave four cameras in the list, and
        // CameraFilters would return four strings where the tests expect two.
        m_Filters.clear();
        m_Cameras.clear();
        std::error_code ignored;
        // A progress file left by an earlier test could unlock filters, because flags that are
        // null are read from that file. The error_code overload keeps an absent file from
        // throwing.
        std::filesystem::remove(g_Engine.dataPath + "/progress.save", ignored);
        GameSettings::SetUnlockFlags(nullptr);
        kvgame::HolidayCalendar::s_Holiday = 0;
        BuildMenu();
        m_Cameras.push_back(MakeCamera());
        m_Cameras.push_back(MakeCamera());
        // The first camera is the main one, whose bloom and vignette follow the effects setting.
        // The second shows that filters reach every camera while those base effects do not.
        g_Engine.mainCamera = m_Cameras[0].camera;
    }

    // The transform of `owner`, a child `name` of `parent` (or the root).
    Transform* Place(srt::Object* owner, Transform* parent, const char* name)
    {
        Transform* transform = NewTransform(m_Places.emplace_back());
        // The link is stored in both directions: from the owner to its transform, and from the
        // transform to a component list that holds the owner alone.
        g_Engine.transforms[owner] = transform;
        g_Engine.components[transform] = {owner};
        if (parent != nullptr)
        {
            // The key is the parent together with the name, so the three slider rows can each have
            // a child called kSliderControl without replacing one another's entry.
            g_Engine.childNamed[{parent, name}] = transform;
            g_Engine.parents[transform] = parent;
        }
        return transform;
    }
    template <class T> T* Live()
    {
        T* object = NewGameObject<T>();
        g_Engine.activeBehaviours.insert(object);
        return object;
    }
    // A row of the slider panel: the slider and its value label.
    Slider* SliderRow(Transform* panel, const char* name, Text*& label, float max)
    {
        auto* rowOwner = NewAlive<KavelEngine::GameObject>();
        Transform* row = Place(rowOwner, panel, name);
        auto* slider = Live<Slider>();
        // The maximum must not be below the largest value a test expects to read back: 5 leaves
        // room for a zoom of 3.25, and 1 is full volume.
        slider->set_maxValue(max);
        Place(slider, row, names::kSliderControl);
        label = NewGameObject<Text>();
        Place(label, row, names::kSliderValueLabel);
        return slider;
    }
    void BuildMenu()
    {
        m_Menu = NewGameObject<SettingsMenu>();
        Transform* root = Place(m_Menu, nullptr, "");
        Transform* togglePanel = Place(NewAlive<KavelEngine::GameObject>(), root, names::kSettingsTogglePanel);
        Transform* sliderPanel = Place(NewAlive<KavelEngine::GameObject>(), root, names::kSettingsSliderPanel);
        m_Particles = Live<Toggle>();
        Place(m_Particles, togglePanel, names::kParticlesToggle);
        m_Effects = Live<Toggle>();
        Place(m_Effects, togglePanel, names::kEffectsToggle);
        m_Holidays = Live<Toggle>();
        Place(m_Holidays, togglePanel, names::kHolidaysToggle);
        m_Zoom = SliderRow(sliderPanel, names::kZoomSlider, m_ZoomLabel, 5.0f);
        m_Music = SliderRow(sliderPanel, names::kMusicSlider, m_MusicLabel, 1.0f);
        m_Sound = SliderRow(sliderPanel, names::kSoundSlider, m_SoundLabel, 1.0f);

        m_Group = Live<ToggleGroup>();
        // The group may then have no toggle on, which is the state that goes with a stored filter
        // of -1. A test reaches it by switching the chosen toggle off.
        m_Group->set_allowSwitchOff(true);
        Place(m_Group, togglePanel, names::kFilterGroup);
        auto* filters = srt::Array<Ref<Toggle>>::New(names::kFilterCount);
        for (int32_t i = 0; i < names::kFilterCount; ++i)
        {
            Toggle* toggle = Live<Toggle>();
            toggle->set_group(m_Group);
            // The change event carries just a bool, so each toggle gets a relay of its own that
            // remembers its number. That number is also the toggle's index in the panel and the
            // index of its unlock flag.
            auto* relay = kvapi::NewObject<FilterRelay>();
            relay->menu = m_Menu;
            relay->filter = i;
            toggle->onValueChanged->AddListener(static_cast<KavelEngine::EventAction<bool>*>(
                srt::DelegateNew(srt::ClassOf<KavelEngine::EventAction<bool>>(), relay,
                                 srt::ClassGetMethodByName(srt::ClassOf<FilterRelay>(), "OnValue", -1))));
            (*filters)[i] = toggle;
            m_Filters.push_back(toggle);
        }
        // The fake holds a single list of children, not one per parent. A test that wants a
        // shorter panel replaces this list before it calls Init.
        g_Engine.children = filters;
        m_MusicSource = NewAlive<KavelEngine::AudioSource>();
        m_Menu->musicSource = m_MusicSource;
    }
    TestCamera MakeCamera()
    {
        // The initialisers follow the field order of TestCamera. The five effects share the type
        // Behaviour*, so two swapped lines would still compile and would only show as wrong
        // letters in CameraFilters.
        TestCamera c{NewAlive<Camera>(),
                     NewAlive<kvfx::OptimizedBloomEffect>(),
                     NewAlive<kvfx::FastVignette>(),
                     NewAlive<kvfx::Grayscale>(),
                     NewAlive<kvfx::SepiaToneEffect>(),
                     NewAlive<kvfx::NoiseAndScratchesEffect>()};
        g_Engine.components[c.camera] = {c.bloom, c.vignette, c.first, c.second, c.third};
        g_Engine.cameras.push_back(c.camera);
        return c;
    }
    static void UnlockFlags(std::initializer_list<int32_t> unlocked)
    {
        // Installing an array makes the flags known, even with none of them set, so the progress
        // file is not consulted. A null array is what sends the next read to the file. Indexes run
        // from 0 to 9.
        auto* flags = srt::Array<bool>::New(10);
        for (int32_t i : unlocked)
            (*flags)[i] = true;
        GameSettings::SetUnlockFlags(flags);
    }
    static bool Enabled(const void* behaviour)
    {
        // A behaviour without an entry counts as disabled, so a check for false also passes when
        // nothing has touched the effect.
        const auto found = g_Characters.enabled.find(behaviour);
        return found != g_Characters.enabled.end() && found->second;
    }
    static bool Shown(const void* object)
    {
        // The default is the opposite of the one in Enabled: an object without an entry counts as
        // shown. A check that something is hidden therefore proves that the menu switched it off.
        const auto found = g_Engine.active.find(object);
        return found == g_Engine.active.end() || found->second;
    }
    static std::string TextOf(Text* label) { return srt::StringToUTF8(label->get_text()); }
    // Which of the three filters each camera has on, as "fst" letters.
    std::vector<std::string> CameraFilters() const
    {
        // One string per camera, in the order they were made. With filter 1 applied, the second
        // and third effects are on and the first is off, which gives "-st".
        std::vector<std::string> result;
        for (const TestCamera& c : m_Cameras)
            result.push_back(std::string(Enabled(c.first) ? "f" : "-") + (Enabled(c.second) ? "s" : "-") +
                             (Enabled(c.third) ? "t" : "-"));
        return result;
    }
};

TEST_F(SettingsMenuTest, AFirstRunShowsTheDefaultsOnDesktopAndPhone)
{
    struct Case
    {
        int platform;
        bool costlyEffectsOn;
    };
    for (const Case c : {Case{1, true}, Case{8, false}})
    {
        // Each case needs a menu that has not been set up yet, because Init does its work once per
        // menu, and settings that the previous case has not changed.
        SetUp();
        // The platform must be in place before Init, which picks the starting state of particles
        // and effects by it.
        g_Engine.platform = c.platform;
        m_Menu->Init();
        EXPECT_EQ(m_Particles->get_isOn(), c.costlyEffectsOn) << c.platform;
        EXPECT_EQ(m_Effects->get_isOn(), c.costlyEffectsOn) << c.platform;
        EXPECT_EQ(Enabled(m_Cameras[0].bloom), c.costlyEffectsOn);
        EXPECT_EQ(Enabled(m_Cameras[0].vignette), c.costlyEffectsOn);
        EXPECT_FALSE(m_Holidays->get_isOn());
        EXPECT_FLOAT_EQ(m_Zoom->get_value(), 2.7f);
        // Zoom is shown as a number with one decimal, while the volumes are shown as percentages,
        // so 1.0 becomes "100".
        EXPECT_EQ(TextOf(m_ZoomLabel), "2.7");
        EXPECT_FLOAT_EQ(m_Music->get_value(), 1.0f);
        EXPECT_EQ(TextOf(m_MusicLabel), "100");
        EXPECT_EQ(TextOf(m_SoundLabel), "100");
        EXPECT_EQ(GameSettings::GetFilter(), -1);
        // No unlock flag: the group and every filter are hidden, every camera's filters are off.
        EXPECT_FALSE(Shown(m_Group));
        for (Toggle* toggle : m_Filters)
            EXPECT_FALSE(Shown(toggle));
        EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"---", "---"}));
        EXPECT_TRUE(m_Menu->initialized);
    }
}

TEST_F(SettingsMenuTest, UnlockedFiltersShowAndTheChosenOneIsOn)
{
    UnlockFlags({1, 4});
    GameSettings::SetFilter(1);
    m_Menu->Init();
    EXPECT_TRUE(Shown(m_Group));
    for (int32_t i = 0; i < names::kFilterCount; ++i)
    {
        EXPECT_EQ(Shown(m_Filters[i]), i == 1 || i == 4) << i;
        EXPECT_EQ(m_Filters[i]->get_isOn(), i == 1) << i;
        // Being interactable depends on the image effects setting and not on the unlock flags, so
        // the hidden toggles pass this check too.
        EXPECT_TRUE(m_Filters[i]->IsInteractable()) << i;
    }
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"-st", "-st"}));

    // A second opening changes nothing: the set-up runs once.
    GameSettings::SetFilter(4);
    // Filter 4 is unlocked as well, so toggle 4 can stay off only because the set-up was skipped,
    // not because the choice was refused.
    m_Menu->Init();
    EXPECT_TRUE(m_Filters[1]->get_isOn());
    EXPECT_FALSE(m_Filters[4]->get_isOn());
}

// On a phone the chosen filter is neither shown nor applied; the group shows
// only the unlocked filters, as on a desktop.
TEST_F(SettingsMenuTest, OnAPhoneTheFiltersStayOff)
{
    g_Engine.platform = 8;
    UnlockFlags({0, 1});
    // A first run on a phone leaves effects off. Switching them on here, with filter 0 unlocked,
    // leaves the platform as the one reason for the filters to stay off.
    GameSettings::SetEffectsOn(true);
    GameSettings::SetFilter(0);
    m_Menu->Init();
    EXPECT_TRUE(Shown(m_Group));
    EXPECT_TRUE(Shown(m_Filters[0]));
    EXPECT_FALSE(Shown(m_Filters[2]));
    EXPECT_FALSE(m_Filters[0]->get_isOn());
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"---", "---"}));
    // The static call does not go through the menu, so the phone rule has to hold inside
    // ApplyFilters and not just in Init.
    SettingsMenu::ApplyFilters();
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"---", "---"}));
}

TEST_F(SettingsMenuTest, FilterNumbersEnableTheirComponentsOnEveryCamera)
{
    UnlockFlags({0, 1, 2});
    struct Case
    {
        int32_t filter;
        std::string shown;
    };
    // The cases run on the same cameras in turn, so "-st" straight after "f--" also proves that
    // the previous filter's effect is switched off. Filter 2 is unlocked but enables none of these
    // three effects.
    for (const Case& c : {Case{0, "f--"}, Case{1, "-st"}, Case{2, "---"}, Case{-1, "---"}})
    {
        GameSettings::SetFilter(c.filter);
        SettingsMenu::ApplyFilters();
        EXPECT_EQ(CameraFilters(), (std::vector<std::string>{c.shown, c.shown})) << c.filter;
        // An unlocked filter keeps its number even when it changes no effect: 2 stays 2 and does
        // not fall back to -1.
        EXPECT_EQ(GameSettings::GetFilter(), c.filter);
    }
    // A chosen filter whose flag is not set is dropped, and so is a stored
    // number beyond the ten flags.
    for (int32_t stored : {5, 37})
    {
        // The two numbers fail for different reasons: 5 has a flag that is false, while 37 lies
        // past the last index, 9, and must be caught before the flag array is indexed.
        GameSettings::SetFilter(stored);
        SettingsMenu::ApplyFilters();
        EXPECT_EQ(GameSettings::GetFilter(), -1) << stored;
        EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"---", "---"}));
    }
}

// The game scene's start switches the main camera's four image effects
// with the setting, then the filters of every camera.
TEST_F(SettingsMenuTest, TheGamesStartSwitchesTheMainCamerasEffectsAndFilters)
{
    UnlockFlags({1});
    auto* vibrance = NewAlive<kvfx::Vibrance>();
    auto* contrast = NewAlive<kvfx::ContrastGain>();
    // The two extra effects go on the main camera alone, and before ApplySettings runs, so that
    // they are among its components by then.
    g_Engine.components[m_Cameras[0].camera].push_back(vibrance);
    g_Engine.components[m_Cameras[0].camera].push_back(contrast);
    auto* controller = NewGameObject<kvgame::MainGameController>();
    controller->tintEffect = m_Cameras[0].vignette;
    for (bool on : {true, false})
    {
        GameSettings::SetEffectsOn(on);
        GameSettings::SetFilter(1);
        controller->ApplySettings();
        for (const void* effect : std::initializer_list<const void*>{m_Cameras[0].bloom, m_Cameras[0].vignette,
                                                                     vibrance, contrast})
            EXPECT_EQ(Enabled(effect), on) << on;
        // The second camera's base effects are not the main camera's.
        EXPECT_FALSE(Enabled(m_Cameras[1].bloom));
        // The filters stay on in the round with effects off. ApplySettings does not tie them to
        // that setting, unlike the menu's SetEffects(false), which also stores -1 as the filter.
        EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"-st", "-st"}));
    }
}

// A stored filter number beyond the toggles opens the menu with none chosen.
TEST_F(SettingsMenuTest, AStoredFilterBeyondTheTogglesChoosesNone)
{
    UnlockFlags({0, 1});
    GameSettings::SetFilter(37);
    m_Menu->Init();
    for (Toggle* toggle : m_Filters)
        EXPECT_FALSE(toggle->get_isOn());
    // The unusable number is replaced in the settings as well, so it does not come back at the
    // next read.
    EXPECT_EQ(GameSettings::GetFilter(), -1);
}

// A flag without a choice on the panel shows no group.
TEST_F(SettingsMenuTest, OnlyTheFlagsOfThePanelsChoicesShowTheGroup)
{
    UnlockFlags({9});
    // Three toggles stand for flags 0 to 2, so flag 9 has no choice here whatever kFilterCount is.
    auto* fewer = srt::Array<Ref<Toggle>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*fewer)[i] = m_Filters[i];
    g_Engine.children = fewer;
    m_Menu->Init();
    EXPECT_FALSE(Shown(m_Group));
}

TEST_F(SettingsMenuTest, TheFlagsAreReadFromTheProgressFileWhenNotYetKnown)
{
    // No progress file: ten false flags, so a stored filter is dropped.
    GameSettings::SetFilter(0);
    // SetUp left the flags null, so this call has to load them before it can judge filter 0.
    SettingsMenu::ApplyFilters();
    ASSERT_NE(GameSettings::GetUnlockFlags(), nullptr);
    EXPECT_EQ(GameSettings::GetUnlockFlags()->Length(), 10);
    EXPECT_EQ(GameSettings::GetFilter(), -1);

    // A saved flag 0 lets filter 0 through after the flags are forgotten.
    (*GameSettings::GetUnlockFlags())[0] = true;
    ASSERT_TRUE(kvgame::SaveSlots::SaveProgress());
    // Forgetting the flags forces the next read to use the file. Otherwise the array still in
    // memory would let filter 0 through and the saved copy would go untested.
    GameSettings::SetUnlockFlags(nullptr);
    // The choice has to be stored again, because the first ApplyFilters replaced it with -1.
    GameSettings::SetFilter(0);
    SettingsMenu::ApplyFilters();
    EXPECT_EQ(GameSettings::GetFilter(), 0);
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"f--", "f--"}));
}

TEST_F(SettingsMenuTest, FilterTogglesStoreTheChoiceAndSwitchingOneOffStoresNone)
{
    UnlockFlags({0, 1});
    GameSettings::SetEffectsOn(true);
    m_Menu->Init();
    // Setting the toggle raises its change event, which runs through the relay to
    // OnFilterToggle(0). That call stores the number and updates the cameras.
    m_Filters[0]->set_isOn(true);
    EXPECT_EQ(GameSettings::GetFilter(), 0);
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"f--", "f--"}));
    // Switching to filter 1 turns 0 off first; the new choice stays.
    m_Filters[1]->set_isOn(true);
    EXPECT_FALSE(m_Filters[0]->get_isOn());
    EXPECT_EQ(GameSettings::GetFilter(), 1);
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"-st", "-st"}));
    m_Filters[1]->set_isOn(false);
    EXPECT_EQ(GameSettings::GetFilter(), -1);
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"---", "---"}));
}

TEST_F(SettingsMenuTest, TurningImageEffectsOffSwitchesEveryFilterOff)
{
    UnlockFlags({0, 1});
    GameSettings::SetEffectsOn(true);
    GameSettings::SetFilter(0);
    m_Menu->Init();
    // These two checks establish that a filter really is on, so the switch-off below has something
    // to undo.
    ASSERT_TRUE(m_Filters[0]->get_isOn());
    ASSERT_EQ(CameraFilters(), (std::vector<std::string>{"f--", "f--"}));

    m_Menu->SetEffects(false);
    EXPECT_FALSE(GameSettings::GetEffectsOn());
    EXPECT_FALSE(m_Effects->get_isOn());
    EXPECT_FALSE(Enabled(m_Cameras[0].bloom));
    EXPECT_FALSE(Enabled(m_Cameras[0].vignette));
    for (Toggle* toggle : m_Filters)
    {
        EXPECT_FALSE(toggle->get_isOn());
        EXPECT_FALSE(toggle->IsInteractable());
    }
    // The choice is overwritten, not set aside, so switching effects on again finds no earlier
    // filter to restore.
    EXPECT_EQ(GameSettings::GetFilter(), -1);
    EXPECT_EQ(CameraFilters(), (std::vector<std::string>{"---", "---"}));

    m_Menu->SetEffects(true);
    EXPECT_TRUE(Enabled(m_Cameras[0].bloom));
    for (Toggle* toggle : m_Filters)
        EXPECT_TRUE(toggle->IsInteractable());
}

TEST_F(SettingsMenuTest, TheSettersStoreAndShowTheirValues)
{
    m_Menu->Init();
    m_Menu->SetMusicVolume(0.5f);
    EXPECT_EQ(TextOf(m_MusicLabel), "50");
    EXPECT_FLOAT_EQ(m_Music->get_value(), 0.5f);
    EXPECT_FLOAT_EQ(GameSettings::GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(g_Feedback.volume, 0.5f); // the music source

    m_Menu->SetSoundVolume(0.333f);
    // 0.333 is 33.3 percent and the label shows the whole number, while the stored value keeps its
    // fraction.
    EXPECT_EQ(TextOf(m_SoundLabel), "33");
    EXPECT_FLOAT_EQ(GameSettings::GetSoundVolume(), 0.333f);

    m_Menu->SetZoom(3.25f);
    EXPECT_FLOAT_EQ(GameSettings::GetZoom(), 3.25f);
    EXPECT_FLOAT_EQ(m_Zoom->get_value(), 3.25f);
    // 3.25 is exact in binary, so this is a true tie at one decimal. The label rounds it up to
    // 3.3, where rounding halves to even would give 3.2.
    EXPECT_EQ(TextOf(m_ZoomLabel), "3.3");

    m_Menu->SetHolidaysOff(true);
    EXPECT_TRUE(GameSettings::GetHolidaysOff());
    // This toggle is on when holidays are off, the reverse of the particles toggle below, which is
    // on when particles are on.
    EXPECT_TRUE(m_Holidays->get_isOn());

    m_Menu->SetParticles(false);
    EXPECT_FALSE(GameSettings::GetParticlesOn());
    EXPECT_FALSE(m_Particles->get_isOn());
}
} // namespace
