#pragma once

#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>
#include <cstring>

// Parameter types of native messages. Any other value is a class id: the
// parameter is an engine object of that class.
enum MessageParameterType : int32_t
{
    kMessageParamNone = 0,
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloat = 100002,
    // A script object, passed in the message data's script-object word.
    kMessageParamScriptObject = 100003,
    kMessageParamCollision = 100004,
    kMessageParamVelocityChange = 100005,
    kMessageParamAnimatorMoveBuiltin = 100006,
    kMessageParamCollision2D = 100007,
    kMessageParamAudioMixerFloat = 100008,
    kMessageParamAudioMixerFlag = 100009,
    kMessageParamPolygon2D = 100010,
};

// One named message. The records are static; their ids are assigned when the
// message table is built and stay -1 until then.
struct MessageIdentifier
{
    enum Options : int32_t
    {
        // The class's fallback handler (script behaviours) receives it.
        kSendToScripts = 0x1,
        // Kept out of the component message table: no id, cannot be sent.
        kDontSendToComponents = 0x2,
        // The script fallback skips disabled behaviours.
        kDontSendToDisabled = 0x4,
    };

    constexpr MessageIdentifier(const char* name, int32_t parameterType, const char* scriptParameterName,
                                int32_t options)
        : messageName(name), scriptParameterName(scriptParameterName), messageID(-1), parameterType(parameterType),
          options(options)
    {
    }

    const char* messageName;
    // The script type that a script method receives for an int parameter.
    const char* scriptParameterName;
    int32_t messageID;
    int32_t parameterType;
    int32_t options;
};

// The argument of one send, filled on the sender's stack.
struct MessageData
{
    int32_t type = kMessageParamNone;
    uint64_t data = 0;
    ScriptingObjectPtr scriptObject = nullptr;

    void SetInt(int32_t value) { Set(kMessageParamInt, static_cast<uint64_t>(static_cast<uint32_t>(value))); }
    void SetBool(bool value) { Set(kMessageParamBool, value ? 1u : 0u); }
    void SetFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Set(kMessageParamFloat, bits);
    }
    // An engine object (or record) whose type is a class id or a native-only type.
    void SetPointer(const void* pointer, int32_t parameterType)
    {
        Set(parameterType, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)));
    }
    void SetScriptObject(ScriptingObjectPtr object)
    {
        type = kMessageParamScriptObject;
        data = 0;
        scriptObject = object;
    }

    int32_t GetInt() const { return static_cast<int32_t>(static_cast<uint32_t>(data)); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template <class T> T* GetPointer() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(data)); }

private:
    void Set(int32_t parameterType, uint64_t value)
    {
        type = parameterType;
        data = value;
    }
};

// Appends a record to the message list (after the runtime statics are up and
// before the message table is built). The engine's own messages are appended
// by the list's start-up step.
void RegisterMessageIdentifier(MessageIdentifier& message);

// The engine's messages, in registration order.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak2D;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnTransformChildrenChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnParticleTrigger;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnDidRemoveComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidDeleteMotion;
extern MessageIdentifier kOnDidVelocityChange;
extern MessageIdentifier kOnDidModifyAvatar;
extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kOnDidModifyAudioMixer;
extern MessageIdentifier kOnChangeAudioMixerFloat;
extern MessageIdentifier kOnChangeAudioMixerMute;
extern MessageIdentifier kOnChangeAudioMixerSolo;
extern MessageIdentifier kOnChangeAudioMixerBypassGroupEffects;
extern MessageIdentifier kOnChangeAudioMixerBypassSingleEffect;
extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kOnMovieEvent;
extern MessageIdentifier kOnCanvasGroupChanged;
extern MessageIdentifier kOnCanvasHierarchyChanged;
extern MessageIdentifier kOnDidDeleteBillboard;
extern MessageIdentifier kOnDidModifyBillboardBounds;
extern MessageIdentifier kOnSetPolygon2D;