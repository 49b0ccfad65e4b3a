/*
 * Builds the animator controllers of the game content and checks that controllers and the objects
 * playing them fit together. One function appends a character controller and a logo controller to
 * the content; the other reads the finished content and changes nothing. States refer to clips and
 * behaviours by index into their own controller's lists, while scene and prefab objects refer to a
 * controller by name. The check therefore goes through the controllers first, gathering their
 * names, and then the objects.
 */
#include "Tools/GameData/GameData.h"

#include "Game/Core/SceneNames.h"

#include <string>

namespace gamedata
{
namespace ad = tools::animation;
namespace names = kvgame::names;

namespace
{
constexpr char kIdleState[] = "Idle";
constexpr char kRandomStart[] = "RandomStateStart";
constexpr float kLogoPulse = 1.05f;
} // namespace

// The characters' idle state carries the random start, so that characters
// entering it together move apart; it plays no clip, since the looks are
// sprites the game sets. The parameters are those the characters and the
// game's sequences set.
void AddAnimatorContent(GameContent& content)
{
    ContentController character;
    character.name = kCharacterController;
    character.machine.name = kCharacterController;
    character.machine.parameters = {{names::kWalkingParameter, ad::kBoolParameter},
                                    {names::kTriggerA, ad::kTriggerParameter},
                                    {names::kTriggerB, ad::kTriggerParameter},
                                    {names::kTriggerC, ad::kTriggerParameter}};
    // Clip -1 means no clip, and the 0 in braces is an index into the behaviours list filled next,
    // so reordering that list means changing this index too.
    character.machine.states = {{kIdleState, -1, {0}}};
    character.behaviours = {{kRandomStart, {}}};
    content.controllers.push_back(character);

    // The logo breathes: its scale swells and settles once a second.
    ContentController logo;
    logo.name = kLogoController;
    logo.machine.name = kLogoController;
    // State 0 of the logo plays clip 0, the pulse stored in the clips list below.
    logo.machine.states = {{names::kLogoState, 0, {}}};
    ad::TransformClipSource pulse;
    pulse.name = names::kLogoState;
    pulse.attribute = ad::kScaleAttribute;
    // Only x and y swell, to 1.05; the last key equals the first, so a repeat starts without a
    // jump.
    pulse.keys = {{1, 1, 1}, {kLogoPulse, kLogoPulse, 1}, {1, 1, 1}};
    logo.clips = {pulse};
    logo.machine.paths = {""};
    content.controllers.push_back(logo);
}

// Returns a message for the first problem met, or an empty string when there is none.
std::string CheckAnimatorContent(const GameContent& content)
{
    std::set<std::string> known;
    for (const ContentController& c : content.controllers)
    {
        if (!known.insert(c.name).second)
            return "controller \"" + c.name + "\" is given twice";
        if (c.machine.states.empty())
            return "controller \"" + c.name + "\" has no state";
        for (const ad::StateSource& s : c.machine.states)
        {
            // The size is cast to signed so that -1 passes as "no clip"; compared unsigned, it
            // would count as a huge index. With one clip, 0 passes and 1 is refused.
            if (s.clip >= static_cast<int32_t>(c.clips.size()))
                return "state \"" + s.name + "\" of controller \"" + c.name + "\" plays a clip it lacks";
            for (uint32_t b : s.behaviours)
                if (b >= c.behaviours.size())
                    return "state \"" + s.name + "\" of controller \"" + c.name + "\" names a behaviour it lacks";
        }
        for (const ad::TransformClipSource& clip : c.clips)
            if (clip.keys.size() < 2)
                return "clip \"" + clip.name + "\" of controller \"" + c.name + "\" has fewer than two keys";
        for (const ad::TransitionSource& t : c.machine.transitions)
            if (t.from >= c.machine.states.size() || t.to >= c.machine.states.size())
                return "a transition of controller \"" + c.name + "\" leads outside its states";
    }
    // Relies on the set of names being complete, so it runs only after the loop above. Objects
    // with an empty animator name are skipped.
    const auto check = [&known](const std::vector<ContentObject>& objects, const std::string& where) -> std::string
    {
        for (const ContentObject& o : objects)
            if (!o.animator.empty() && known.count(o.animator) == 0)
                return "object \"" + o.name + "\" of " + where + " plays controller \"" + o.animator +
                       "\", which the content lacks";
        return {};
    };
    for (const ContentScene& scene : content.scenes)
        if (std::string error = check(scene.objects, "scene \"" + scene.path + "\""); !error.empty())
            return error;
    for (const ContentPrefab& prefab : content.prefabs)
        if (std::string error = check(prefab.objects, "prefab \"" + prefab.resourcePath + "\""); !error.empty())
            return error;
    return {};
}
} // namespace gamedata
