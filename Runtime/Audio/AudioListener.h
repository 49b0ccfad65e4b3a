#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioLinks.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialization/TransferMacros.h"

struct MessageData;

// The ears of the scene: while active and enabled it is listed with the audio
// manager, places the kit's 3D listener each update and carries the script
// filters of its game object on the manager's "FX_IgnoreVol" group.
class AudioListener : public AudioBehaviour, public AudioListenerLink
{
    KAVEL_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
    KAVEL_DECLARE_SERIALIZE(AudioListener)

public:
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Update() override;
    void FixedUpdate() override;
    void ApplyFilters();
    void UpdateListenerState();

    // The audio manager's side.
    void AudioFixedUpdate() override { FixedUpdate(); }
    void AudioUpdate() override { Update(); }
    void ReapplyFilters() override { ApplyFilters(); }
    Vector3f GetLastPosition() const override { return m_LastPosition; }
    Matrix4x4f GetWorldToLocalMatrix() const override { return m_ListenerMatrix; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

private:
    static void OnDidAddComponent(Object* receiver, int32_t, MessageData&);
    Vector3f GetWorldPosition() const;

    Vector3f m_LastPosition;
    int m_VelocityUpdateMode = 0;
    Matrix4x4f m_ListenerMatrix;
};
