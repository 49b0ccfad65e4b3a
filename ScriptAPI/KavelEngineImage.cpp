/*
 * Gathers the registration functions of the scripting API's areas in one constant table and
 * declares them to the script runtime as a single image. The table holds only function addresses,
 * so building it registers nothing. Each function receives an image builder and adds the types of
 * its area, as RegisterMathTypes does. Including an area's header is not enough to publish its
 * types: its function must also stand in the table.
 */
#include "ScriptAPI/KavelEngineImage.h"

#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Core/CoreRegistration.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Hash128.h"
#include "ScriptAPI/Diagnostics/LoggingRegistration.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/IMGUI/IMGUIRegistration.h"
#include "ScriptAPI/Math/MathRegistration.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Networking/LegacyNetworking.h"
#include "ScriptAPI/Networking/WWW.h"
#include "ScriptAPI/Networking/WebRequest.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Playables/Playables.h"
#include "ScriptAPI/Platform/PlatformRegistration.h"
#include "ScriptAPI/Platform/SendMouseEvents.h"
#include "ScriptAPI/Platform/TouchScreenKeyboard.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/CullingGroup.h"
#include "ScriptAPI/Rendering/Graphics.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Mesh.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Social/GameCenterPlatform.h"
#include "ScriptAPI/Social/SocialRecords.h"
#include "ScriptAPI/Text/Text.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "ScriptAPI/iOS/IOS.h"

#include <iterator>

namespace kvapi
{
namespace
{
// One registration function per area; types may refer to each other in any order.
const srt::ImageRegistration kKavelEngineRegistrations[] = {
    &RegisterCoreTypes,
    &RegisterCoroutineTypes,
    &RegisterLoadingTypes,
    &RegisterMathTypes,
    &RegisterValueHandleTypes,
    &RegisterPlatformTypes,
    &RegisterTouchScreenKeyboardTypes,
    &RegisterIOSTypes,
    &RegisterSocialRecordTypes,
    &RegisterSocialPlatformTypes,
    &RegisterTextureTypes,
    &RegisterCameraTypes,
    &RegisterCullingGroupTypes,
    &RegisterMaterialTypes,
    &RegisterRendererTypes,
    &RegisterMeshTypes,
    &RegisterGraphicsTypes,
    &RegisterLoggingTypes,
    &RegisterAnnotationTypes,
    &RegisterEventTypes,
    &RegisterHashAndStackTypes,
    &RegisterDirectorTypes,
    &RegisterUITypes,
    &RegisterTextTypes,
    &RegisterAudioTypes,
    &RegisterAnimationTypes,
    &RegisterNetworkingTypes,
    &RegisterWebRequestTypes,
    &RegisterLegacyNetworkingTypes,
    &RegisterIMGUITypes,
    &RegisterMemberAnnotationTypes,
    &RegisterPhysicsTypes,
    &RegisterParticleTypes,
    &RegisterMouseEventTypes,
};
} // namespace

// Passes on the table's address, which stays valid after the return because the table has static
// storage. It can therefore be read at any later time.
void DeclareKavelEngineImage()
{
    // The length comes from the array's own type, so a new entry is counted without a second edit.
    // If the table became a plain pointer, std::size would not compile.
    srt::DeclareImage("KavelEngine.dll", kKavelEngineRegistrations, std::size(kKavelEngineRegistrations));
}
} // namespace kvapi
