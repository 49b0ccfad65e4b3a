/*
 * Provides a small animated scene in two parts: shared assets, which are two clips and a
 * controller, and the scene objects that use them. The parts meet through fixed IDs and names: the
 * animator refers to the controller's ID, and the clips find the moving child by its name.
 * AnimatorSceneHandPosition gives both the clip keys and the child's starting place, so the two
 * can't drift apart.
 */
#include "Tools/AnimationData/StateMachineData.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

namespace tools
{
// Named, not anonymous: the tools build in batches of sources.
namespace animator_scene
{
namespace ad = animation;

BuiltObject HandClip(int state, const char* name)
{
    ad::TransformClipSource clip;
    clip.name = name;
    clip.path = kAnimatorSceneChild;
    // Keys for clip times 0 and 1: state 0 goes from (0, 2, 0) to (1, 2, 0), state 1 from (0, 2,
    // 0) to (0, 3, 0).
    clip.keys = {AnimatorSceneHandPosition(state, 0), AnimatorSceneHandPosition(state, 1)};
    return ad::WriteTransformClip(clip);
}

BuiltObject Controller()
{
    ad::ControllerSource c;
    c.name = "Animated";
    c.parameters = {{kAnimatorSceneTrigger, ad::kTriggerParameter}};
    c.states = {{kAnimatorSceneFirstState, 0, {}}, {kAnimatorSceneSecondState, 1, {}}};
    c.transitions = {{0, 1, kAnimatorSceneTrigger}};
    // The order matches the numbers 0 and 1 in the states above. File ID 0 means the controller's
    // own file, so the clips have to be stored together with it.
    c.clips = {{0, kAnimatorSceneSlideClipID}, {0, kAnimatorSceneLiftClipID}};
    c.paths = {kAnimatorSceneChild};
    return ad::WriteAnimatorController(ad::MakeControllerData(c));
}
} // namespace animator_scene

// State 0 slides along x, state 1 lifts along y, both from (0, 2, 0).
std::array<float, 3> AnimatorSceneHandPosition(int state, float clipTime)
{
    return state == 0 ? std::array<float, 3>{clipTime, 2, 0} : std::array<float, 3>{0, 2 + clipTime, 0};
}

std::vector<SceneObject> AnimatorSceneAssets()
{
    using namespace animator_scene;
    return {
        {kAnimatorSceneSlideClipID, HandClip(0, kAnimatorSceneFirstState)},
        {kAnimatorSceneLiftClipID, HandClip(1, kAnimatorSceneSecondState)},
        {kAnimatorSceneControllerID, Controller()},
    };
}

std::vector<SceneObject> AnimatorSceneObjects(int64_t firstLocalID, int32_t assetsFileID)
{
    namespace ad = animation;
    constexpr int32_t kTransformClassID = 4;
    // Takes five IDs in a row: with a first ID of 100, the caller has to keep 100 to 104 free.
    const int64_t gameObject = firstLocalID;
    const int64_t transform = firstLocalID + 1;
    const int64_t animator = firstLocalID + 2;
    const int64_t child = firstLocalID + 3;
    const int64_t childTransform = firstLocalID + 4;

    ad::AnimatorData fields;
    fields.gameObject = {0, gameObject};
    fields.controller = {assetsFileID, kAnimatorSceneControllerID};
    // Parent and child transforms name each other, and both links have to agree. The child is
    // placed at the start of state 0, where the first clip begins.
    return {
        {gameObject, GameObjectObject(kAnimatorSceneObject,
                                      {{kTransformClassID, transform}, {ad::kAnimatorClassID, animator}})},
        {transform, TransformObject(gameObject, {0, 0, 0}, {childTransform})},
        {animator, ad::WriteAnimator(fields)},
        {child, GameObjectObject(kAnimatorSceneChild, {{kTransformClassID, childTransform}})},
        {childTransform, TransformObject(child, AnimatorSceneHandPosition(0, 0), {}, transform)},
    };
}
} // namespace tools
