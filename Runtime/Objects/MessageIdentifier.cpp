/*
 * Defines the engine's built-in messages and keeps the list of messages known to the process. The
 * list starts with the engine's table, and RegisterMessageIdentifier appends further messages to
 * it. MessageHandler::Initialize walks it through ForEachRegisteredMessage, once to collect the
 * names and once to write the ids back into these objects. A message therefore has to be in the
 * list before Initialize runs. The list holds pointers and does not own the messages.
 */
#include "Runtime/Objects/MessageIdentifier.h"

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/Objects/MessageIdentifierList.h"

#include <list>

// The arguments are the name, the parameter type, the script parameter name and the options. The
// objects are not const, because Initialize writes their message id. kSendToScripts lets a message
// reach a class that has a fallback handler but no native one.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", 56, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTriggerExit("OnTriggerExit", 56, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTriggerStay("OnTriggerStay", 56, nullptr, MessageIdentifier::kSendToScripts);
// ResolveCallbacks compares this type with the one given at handler registration. A nonzero type
// that differs is logged and the class does not get the message.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kMessageParamCollision, nullptr,
                                    MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kMessageParamCollision, nullptr,
                                   MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kMessageParamCollision, nullptr,
                                   MessageIdentifier::kSendToScripts);
// Messages are told apart by name, so the 2D variants get their own ids and a handler for
// OnCollisionEnter does not receive OnCollisionEnter2D.
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", kMessageParamCollision2D, nullptr,
                                      MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", kMessageParamCollision2D, nullptr,
                                     MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", kMessageParamCollision2D, nullptr,
                                     MessageIdentifier::kSendToScripts);
// The type differs from that of the trigger messages without the 2D suffix. A handler registered
// for OnTriggerEnter2D with type 56 is refused, since 56 is neither 0 nor 53.
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", 53, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", 53, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", 53, nullptr, MessageIdentifier::kSendToScripts);
// The two joint messages differ in type as well as name: this one uses 230, the next one a float.
MessageIdentifier kOnJointBreak2D("OnJointBreak2D", 230, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnJointBreak("OnJointBreak", kMessageParamFloat, nullptr, MessageIdentifier::kSendToScripts);
// With options 0 only native handlers count: a class that has just a fallback handler gets no bit
// for this message.
MessageIdentifier kOnTransformChanged("OnTransformChanged", kMessageParamInt, nullptr, 0);
// Sends no parameter but is open to scripts, like the two transform messages that follow.
MessageIdentifier kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageParamNone, nullptr,
                                                  MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTransformParentChanged("OnTransformParentChanged", kMessageParamNone, nullptr,
                                            MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTransformChildrenChanged("OnTransformChildrenChanged", kMessageParamNone, nullptr,
                                              MessageIdentifier::kSendToScripts);
// Type 1 is an ordinary nonzero type to the check, so a handler must be registered with 1 or with
// 0.
MessageIdentifier kOnParticleCollision("OnParticleCollision", 1, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnParticleTrigger("OnParticleTrigger", kMessageParamNone, nullptr,
                                     MessageIdentifier::kSendToScripts);
// This and the next four messages have options 0 and so stay with native handlers. Among them only
// OnDidModifyMeshDelete has a numbered type, 43.
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kMessageParamNone, nullptr, 0);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 43, nullptr, 0);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kMessageParamNone, nullptr, 0);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", kMessageParamNone, nullptr, 0);
MessageIdentifier kOnLayersChanged("OnLayersChanged", kMessageParamNone, nullptr, 0);
// The one engine message with kDontSendToComponents. Both passes of Initialize skip it, so it gets
// no id and no place in the bit matrix. The other 71 engine messages are numbered.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", kMessageParamNone, nullptr,
                                        MessageIdentifier::kDontSendToComponents);
// Both component messages use type 2 and reach native handlers only.
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", 2, nullptr, 0);
MessageIdentifier kOnDidRemoveComponent("OnDidRemoveComponent", 2, nullptr, 0);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kMessageParamNone, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kMessageParamNone, nullptr,
                                     MessageIdentifier::kSendToScripts);
// MessageHandler does not look at kDontSendToDisabled when it builds the matrix or delivers a
// message. It only has to be the same in two definitions of one name, as differing options are
// logged.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kMessageParamNone, nullptr,
                                      MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kOnPreCull("OnPreCull", kMessageParamNone, nullptr,
                             MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kOnPostRender("OnPostRender", kMessageParamNone, nullptr,
                                MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kOnPreRender("OnPreRender", kMessageParamNone, nullptr,
                               MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
// A script object parameter, unlike the numbered types used by the trigger messages.
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kMessageParamScriptObject, nullptr,
                                           MessageIdentifier::kSendToScripts);
// Open to scripts, while OnAnimatorMoveBuiltin below has a parameter type of its own and goes to
// native handlers only. A class that wants both must register for each.
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", kMessageParamNone, nullptr,
                                  MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageParamAnimatorMoveBuiltin, nullptr, 0);
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", kMessageParamInt, nullptr,
                                MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kMessageParamNone, nullptr, 0);
// The value travels as an int, and the third argument names the script-side type. ResolveCallbacks
// compares only the numeric type. The name matters when a second definition of the message is
// collected: another name, or null, is logged as a conflict.
MessageIdentifier kOnServerInitialized("OnServerInitialized", kMessageParamInt, "NetworkPlayer",
                                       MessageIdentifier::kSendToScripts);
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kMessageParamInt, "NetworkPlayer",
                                     MessageIdentifier::kSendToScripts);
// Has no parameter and so no script parameter name, unlike its neighbours.
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kMessageParamNone, nullptr,
                                       MessageIdentifier::kSendToScripts);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kMessageParamInt, "NetworkPlayer",
                                        MessageIdentifier::kSendToScripts);
// Uses the same script parameter name as OnDisconnectedFromMasterServer below, though the two
// remain separate messages with separate ids.
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kMessageParamInt, "NetworkDisconnection",
                                            MessageIdentifier::kSendToScripts);
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kMessageParamInt, "NetworkConnectionError",
                                     MessageIdentifier::kSendToScripts);
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageParamInt,
                                                   "NetworkConnectionError", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageParamInt,
                                                  "NetworkDisconnection", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kMessageParamInt, "MasterServerEvent",
                                       MessageIdentifier::kSendToScripts);
// A plain int: without a script parameter name, a second definition must pass null there too.
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kMessageParamInt, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnApplicationPause("OnApplicationPause", kMessageParamBool, nullptr,
                                      MessageIdentifier::kSendToScripts);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kMessageParamBool, nullptr,
                                      MessageIdentifier::kSendToScripts);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kMessageParamNone, nullptr,
                                     MessageIdentifier::kSendToScripts);
// An int again, with the script parameter name TerrainChangedFlags.
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kMessageParamInt, "TerrainChangedFlags",
                                    MessageIdentifier::kSendToScripts);
MessageIdentifier kOnDidModifyAnimatorController("OnDidModifyAnimatorController", kMessageParamNone, nullptr, 0);
MessageIdentifier kOnDidModifyMotion("OnDidModifyMotion", kMessageParamNone, nullptr, 0);
MessageIdentifier kOnDidDeleteMotion("OnDidDeleteMotion", kMessageParamNone, nullptr, 0);
// kDontSendToDisabled without kSendToScripts: a fallback handler alone does not make a class
// receive it.
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", kMessageParamVelocityChange, nullptr,
                                       MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kOnDidModifyAvatar("OnDidModifyAvatar", kMessageParamNone, nullptr, 0);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", kMessageParamNone, nullptr,
                                          MessageIdentifier::kSendToScripts);
MessageIdentifier kOnDidModifyAudioMixer("OnDidModifyAudioMixer", kMessageParamNone, nullptr, 0);
// The float message has its own parameter type, while the four after it share
// kMessageParamAudioMixerFlag. A callback registered for several of those can tell them apart by
// the message id it is given.
MessageIdentifier kOnChangeAudioMixerFloat("OnChangeAudioMixerFloat", kMessageParamAudioMixerFloat, nullptr, 0);
MessageIdentifier kOnChangeAudioMixerMute("OnChangeAudioMixerMute", kMessageParamAudioMixerFlag, nullptr, 0);
MessageIdentifier kOnChangeAudioMixerSolo("OnChangeAudioMixerSolo", kMessageParamAudioMixerFlag, nullptr, 0);
MessageIdentifier kOnChangeAudioMixerBypassGroupEffects("OnChangeAudioMixerBypassGroupEffects",
                                                        kMessageParamAudioMixerFlag, nullptr, 0);
MessageIdentifier kOnChangeAudioMixerBypassSingleEffect("OnChangeAudioMixerBypassSingleEffect",
                                                        kMessageParamAudioMixerFlag, nullptr, 0);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageParamNone, nullptr,
                                                   MessageIdentifier::kSendToScripts);
// An int without a script parameter name, open to scripts.
MessageIdentifier kOnMovieEvent("OnMovieEvent", kMessageParamInt, nullptr, MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", kMessageParamNone, nullptr,
                                        MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", kMessageParamNone, nullptr,
                                            MessageIdentifier::kSendToScripts);
// Both billboard messages use type 226 and reach native handlers only.
MessageIdentifier kOnDidDeleteBillboard("OnDidDeleteBillboard", 226, nullptr, 0);
MessageIdentifier kOnDidModifyBillboardBounds("OnDidModifyBillboardBounds", 226, nullptr, 0);
MessageIdentifier kOnSetPolygon2D("OnSetPolygon2D", kMessageParamPolygon2D, nullptr, 0);
namespace
{
// The messages that enter the list first. A message defined above but left out here gets no id,
// and handlers cannot be registered for it. The order has no effect on the ids, since Initialize
// numbers the messages in the order of its name map. Only addresses are stored, so the table is
// usable before the message objects themselves are constructed.
MessageIdentifier* const kEngineMessages[] = {
    &kOnTriggerEnter,
    &kOnTriggerExit,
    &kOnTriggerStay,
    &kOnCollisionEnter,
    &kOnCollisionExit,
    &kOnCollisionStay,
    &kOnCollisionEnter2D,
    &kOnCollisionExit2D,
    &kOnCollisionStay2D,
    &kOnTriggerEnter2D,
    &kOnTriggerExit2D,
    &kOnTriggerStay2D,
    &kOnJointBreak2D,
    &kOnJointBreak,
    &kOnTransformChanged,
    &kOnBeforeTransformParentChanged,
    &kOnTransformParentChanged,
    &kOnTransformChildrenChanged,
    &kOnParticleCollision,
    &kOnParticleTrigger,
    &kOnDidModifyMeshValidity,
    &kOnDidModifyMeshDelete,
    &kOnDidModifyMeshBounds,
    &kOnDidModifyMesh,
    &kOnLayersChanged,
    &kOnDestroyedComponent,
    &kOnDidAddComponent,
    &kOnDidRemoveComponent,
    &kOnBecameVisible,
    &kOnBecameInvisible,
    &kOnWillRenderObject,
    &kOnPreCull,
    &kOnPostRender,
    &kOnPreRender,
    &kOnControllerColliderHit,
    &kOnAnimatorMove,
    &kOnAnimatorMoveBuiltin,
    &kOnAnimatorIK,
    &kForceRecreateCollider,
    &kOnServerInitialized,
    &kOnPlayerConnected,
    &kOnConnectedToServer,
    &kOnPlayerDisconnected,
    &kOnDisconnectedFromServer,
    &kOnFailedToConnect,
    &kOnFailedToConnectToMasterServer,
    &kOnDisconnectedFromMasterServer,
    &kOnMasterServerEvent,
    &kOnLevelWasLoaded,
    &kOnApplicationPause,
    &kOnApplicationFocus,
    &kOnApplicationQuit,
    &kOnTerrainChanged,
    &kOnDidModifyAnimatorController,
    &kOnDidModifyMotion,
    &kOnDidDeleteMotion,
    &kOnDidVelocityChange,
    &kOnDidModifyAvatar,
    &kOnRectTransformRemoved,
    &kOnDidModifyAudioMixer,
    &kOnChangeAudioMixerFloat,
    &kOnChangeAudioMixerMute,
    &kOnChangeAudioMixerSolo,
    &kOnChangeAudioMixerBypassGroupEffects,
    &kOnChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange,
    &kOnMovieEvent,
    &kOnCanvasGroupChanged,
    &kOnCanvasHierarchyChanged,
    &kOnDidDeleteBillboard,
    &kOnDidModifyBillboardBounds,
    &kOnSetPolygon2D,
};
// Adding a message takes a definition, a table entry and a new count here. The check covers the
// number of entries only: a message listed twice in place of another would still pass.
static_assert(sizeof(kEngineMessages) / sizeof(kEngineMessages[0]) == 72, "the engine has 72 messages");

using MessageList = std::list<MessageIdentifier*, LabeledAllocator<MessageIdentifier*>>;

// Start-up and shutdown on the main thread only.
MessageList* g_MessageList = nullptr;

// Runs from the start-up registration below or from the first RegisterMessageIdentifier call,
// whichever comes first; later calls do nothing. The unused argument is there to fit the
// registration's callback type.
void CreateMessageList(void*)
{
    if (g_MessageList != nullptr)
        return;
    // The list object and its nodes use the same memory label, which DestroyMessageList must name
    // again when deleting.
    g_MessageList = KavelNew<MessageList>(kMemPermanent, LabeledAllocator<MessageIdentifier*>(kMemPermanent));
    // The engine's messages come before added ones, so when an added message reuses an engine
    // name, CollectMessage keeps the engine's definition.
    for (MessageIdentifier* message : kEngineMessages)
        g_MessageList->push_back(message);
}

void DestroyMessageList(void*)
{
    // Frees the list alone; the messages are globals and stay.
    KavelDelete(g_MessageList, kMemPermanent);
    // With the pointer reset, a later CreateMessageList builds a new list, which then holds only
    // the engine's messages.
    g_MessageList = nullptr;
}

// Ties creating and destroying the list to the runtime's start-up and shutdown.
RuntimeStaticRegistration g_MessageListRegistration(&CreateMessageList, &DestroyMessageList, 0);
} // namespace

// Keeps the address, so the message must live as long as the list. Messages added after
// MessageHandler::Initialize get no id until it runs again.
void RegisterMessageIdentifier(MessageIdentifier& message)
{
    // Makes this callable before the start-up registration has run, for example while other
    // globals are being constructed.
    CreateMessageList(nullptr);
    g_MessageList->push_back(&message);
}

// Visits messages in list order and passes them by non-const reference, which the id pass needs. A
// name registered twice is visited twice.
void ForEachRegisteredMessage(void (*visit)(MessageIdentifier& message, void* userData), void* userData)
{
    // Without a list nothing is visited, and Initialize would then assign no ids.
    if (g_MessageList == nullptr)
        return;
    for (MessageIdentifier* message : *g_MessageList)
        visit(*message, userData);
}
