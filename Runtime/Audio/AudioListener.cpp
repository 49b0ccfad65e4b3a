/*
 * Feeds the kit's 3D listener from a game object's transform and moves that object's script
 * filters onto the manager's FX_IgnoreVol group. Registration records the starting position, joins
 * the manager's list, attaches the filters and sends a first state. After that the manager calls
 * both Update and FixedUpdate, and the velocity mode decides which of them sends the state.
 * Velocity comes from the distance moved since the previous send, so m_LastPosition must change
 * only together with a send or at registration.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr const char* kAudioListenerFile = "Runtime/Audio/AudioListener";

// A direction divided by its length; (0, 0, 0) when it has (almost) none.
Vector3f ListenerUnitOrZero(const Vector3f& v)
{
    // The threshold avoids a division by zero or by a length so small that the result would be
    // noise.
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

KAVEL_IMPLEMENT_CLASS(AudioListener)

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f)
{
    m_ListenerMatrix.SetIdentity();
}

AudioListener::~AudioListener() = default;

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(AudioListener)

void AudioListener::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &AudioListener::OnDidAddComponent, 0);
}

void AudioListener::OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    // Runs the whole attach pass again, so a script added after registration gets its filter
    // connected too.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

Vector3f AudioListener::GetWorldPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void AudioListener::RegisterWithManager()
{
    // Taken before UpdateListenerState runs below, so the first velocity is zero. Otherwise a
    // listener enabled far from its previous position would report that jump as speed.
    m_LastPosition = GetWorldPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(*this);
    ApplyFilters();
    UpdateListenerState();
}

void AudioListener::UnregisterFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(*this);
}

void AudioListener::Update()
{
    // Mode 0 means not yet decided. The first update with a game object settles it, and the value
    // is then kept: 1 sends from FixedUpdate, 2 from Update.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateListenerState();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetAutomaticVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateListenerState();
}

void AudioListener::UpdateListenerState()
{
    // Without a transform the position and both directions are sent as zero, while
    // m_ListenerMatrix keeps its previous value.
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f up(0.0f, 0.0f, 0.0f);
    Vector3f forward(0.0f, 0.0f, 0.0f);
    if (transform != nullptr)
    {
        position = transform->GetPosition();
        m_ListenerMatrix = transform->GetWorldToLocalMatrix();
        // Through the full matrix, so that a zero scale gives no direction.
        const Matrix4x4f toWorld = transform->GetLocalToWorldMatrix();
        up = ListenerUnitOrZero(toWorld.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f)));
        forward = ListenerUnitOrZero(toWorld.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f)));
    }
    const TimeManager* time = GetTimeManagerPtr();
    const float invDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    // Distance times the inverse frame time gives units per second: a move of 0.5 with a delta of
    // 0.02 s is 0.5 * 50 = 25. Without a time manager the factor is 1.
    const Vector3f velocity = (position - m_LastPosition) * invDeltaTime;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UpdateListener(position, velocity, up, forward);
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    // The group is null while the kit is not running. The manager calls ReapplyFilters after a
    // restart, which attaches the filters then.
    if (gameObject == nullptr || manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (!component->IsDerivedFrom(MonoBehaviour::kClassID))
            continue;
        FMOD::DSP* dsp = static_cast<FMOD::DSP*>(static_cast<MonoBehaviour*>(component)->GetOrCreateAudioFilterDSP());
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* filter = nullptr;
        dsp->getUserData(reinterpret_cast<void**>(&filter));
        // A filter that is already playing for a source stays there; the listener warns and goes
        // on to the next component.
        if (filter != nullptr && filter->playingSource != nullptr)
        {
            LogMessage("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                       "lowpass are instantiated separately, the custom script DSP filter components may only be used "
                       "by either the AudioSource or AudioListener at a time. In this case it was attached to the "
                       "AudioListener first, so it remains connected to this.",
                       0, "", __LINE__, kLogModeWarningWithLocation, GetInstanceID());
            continue;
        }
        if (filter != nullptr)
            filter->listener = this;
        // The unit is detached from wherever it sits before it is added, so repeating this pass
        // moves it within the group instead of connecting it twice.
        ReportAudioError(dsp->remove(), kAudioListenerFile, __LINE__, "dsp->remove()");
        ReportAudioError(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0), kAudioListenerFile, __LINE__,
                         "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}
