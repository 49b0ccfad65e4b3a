/*
 * Describes small utility classes to the script runtime. The RegisterClass functions here bind C++
 * members to script names and access levels, and RegisterUtilTypes then adds those classes to the
 * image, together with others whose RegisterClass is defined elsewhere.
 */
#include "Game/Util/UtilRegistration.h"

#include "Game/Util/AspectViewport.h"
#include "Game/Util/DirectionArrows.h"
#include "Game/Util/FloatMotion.h"
#include "Game/Util/HoverBob.h"
#include "Game/Util/GameServiceTracker.h"
#include "Game/Util/LayerUtil.h"
#include "Game/Util/RandomStateStart.h"
#include "Game/Util/ResourceCache.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
// No fields are registered, so the runtime sees only the Update method of this behaviour.
void HoverBob::RegisterClass(srt::ClassBuilder<HoverBob>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&HoverBob::Update>("Update", srt::Private);
}

// The scene sets the motion's speed, step and limit; the rest is its state.
void FloatMotion::RegisterClass(srt::ClassBuilder<FloatMotion>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The string is the name the runtime knows and is independent of the C++ identifier. Renaming
    // the member should leave the string alone, or lookups by the old name stop matching.
    c.field<&FloatMotion::speed>("speed");
    c.field<&FloatMotion::increment>("increment");
    c.field<&FloatMotion::limit>("limit");
    c.field<&FloatMotion::offset>("offset", srt::Private);
    c.field<&FloatMotion::direction>("direction", srt::Private);
    c.field<&FloatMotion::target>("target", srt::Private);
    c.field<&FloatMotion::startPosition>("startPosition", srt::Private);
    // The class has its own ctor, which has to be registered for the runtime to know of it.
    c.constructor<&FloatMotion::ctor>();
    c.method<&FloatMotion::Start>("Start", srt::Private);
    c.method<&FloatMotion::Update>("Update", srt::Private);
    c.method<&FloatMotion::StepOffset>("StepOffset");
}

// The arrows and the mover are found at wake-up.
void DirectionArrows::RegisterClass(srt::ClassBuilder<DirectionArrows>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // NotSerialized keeps these references out of saved data; they are only valid for the running
    // scene and Awake supplies them again.
    c.field<&DirectionArrows::mover>("mover", srt::Private | srt::NotSerialized);
    c.field<&DirectionArrows::arrow0>("arrow0", srt::Private | srt::NotSerialized);
    c.field<&DirectionArrows::arrow1>("arrow1", srt::Private | srt::NotSerialized);
    c.field<&DirectionArrows::arrow2>("arrow2", srt::Private | srt::NotSerialized);
    c.field<&DirectionArrows::arrow3>("arrow3", srt::Private | srt::NotSerialized);
    c.field<&DirectionArrows::arrow4>("arrow4", srt::Private | srt::NotSerialized);
    c.field<&DirectionArrows::arrow5>("arrow5", srt::Private | srt::NotSerialized);
    c.field<&DirectionArrows::fade>("fade", srt::Private | srt::NotSerialized);
    c.method<&DirectionArrows::Awake>("Awake", srt::Private);
    c.method<&DirectionArrows::Refresh>("Refresh");
    c.method<&DirectionArrows::Fade>("Fade");
    c.method<&DirectionArrows::FadeRoutine>("FadeRoutine", srt::Private);
}

void LayerUtil::RegisterClass(srt::ClassBuilder<LayerUtil>& c)
{
    // There is no extends call because LayerUtil derives directly from srt::Object, and both
    // methods are static, so they need no instance.
    c.method<&LayerUtil::SetLayerRecursively>("SetLayerRecursively");
    c.method<&LayerUtil::SetLayerRecursivelyByName>("SetLayerRecursivelyByName");
}

// A new utility class needs a line here as well as its own RegisterClass; describing its members
// alone does not put it in the image.
void RegisterUtilTypes(srt::ImageBuilder& image)
{
    image.add<HoverBob>("", "HoverBob");
    image.add<FloatMotion>("", "FloatMotion");
    image.add<LayerUtil>("", "LayerUtil");
    image.add<DirectionArrows>("", "DirectionArrows");
    image.add<ResourceCache>("", "ResourceCache");
    image.add<AspectViewport>("", "AspectViewport");
    image.add<RandomStateStart>("", "RandomStateStart");
    image.add<GameServiceTracker>("", "GameServiceTracker");
    // ResourceCache::Table is the localization asset cache's table, registered with it.
}
} // namespace kvgame
