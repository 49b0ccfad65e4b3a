#include "Game/GameImage.h"

#include "Game/Util/UtilRegistration.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <iterator>

namespace kvgame
{
namespace
{
// One registration function per area of the game.
const srt::ImageRegistration kGameRegistrations[] = {
    &RegisterUtilTypes,
};
} // namespace

void DeclareGameImage()
{
    srt::DeclareImage(srt::kGameImageName, kGameRegistrations, std::size(kGameRegistrations));
}
} // namespace kvgame
