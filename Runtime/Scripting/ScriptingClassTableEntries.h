// The entries of the scripting class table, in table order: the classes and
// methods of the engine's scripting assembly that engine systems call into.
// KAVEL_TABLE_OPTIONAL_CLASS: looked up silently; KAVEL_TABLE_CLASS and
// KAVEL_TABLE_METHOD (any argument count): a missing one is logged.
KAVEL_TABLE_OPTIONAL_CLASS(klass__AndroidJNIHelper, "KavelEngine", "_AndroidJNIHelper")
KAVEL_TABLE_OPTIONAL_CLASS(klass_AndroidJNIHelper, "KavelEngine", "AndroidJNIHelper")
KAVEL_TABLE_CLASS(klass_AnimationCurve, "KavelEngine", "AnimationCurve")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Animator, "KavelEngine", "Animator")
KAVEL_TABLE_METHOD(method_Application_CallLogCallback, "KavelEngine", "Application", "CallLogCallback")
KAVEL_TABLE_CLASS(klass_AssemblyIsEditorAssembly, "KavelEngine", "AssemblyIsEditorAssembly")
KAVEL_TABLE_CLASS(klass_AssetBundleCreateRequest, "KavelEngine", "AssetBundleCreateRequest")
KAVEL_TABLE_CLASS(klass_AssetBundleRequest, "KavelEngine", "AssetBundleRequest")
KAVEL_TABLE_CLASS(klass_AsyncOperation, "KavelEngine", "AsyncOperation")
KAVEL_TABLE_METHOD(method_AttributeHelperEngine_CheckIsEditorScript, "KavelEngine", "AttributeHelperEngine",
                   "CheckIsEditorScript")
KAVEL_TABLE_METHOD(method_AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "KavelEngine",
                   "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion")
KAVEL_TABLE_METHOD(method_AttributeHelperEngine_GetRequiredComponents, "KavelEngine", "AttributeHelperEngine",
                   "GetRequiredComponents")
KAVEL_TABLE_METHOD(method_AudioSettings_InvokeOnAudioConfigurationChanged, "KavelEngine", "AudioSettings",
                   "InvokeOnAudioConfigurationChanged")
KAVEL_TABLE_CLASS(klass_BitStream, "KavelEngine", "BitStream")
KAVEL_TABLE_OPTIONAL_CLASS(klass_BoneWeight, "KavelEngine", "BoneWeight")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Bounds, "KavelEngine", "Bounds")
KAVEL_TABLE_OPTIONAL_CLASS(klass_CacheIndex, "KavelEngine", "CacheIndex")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Camera, "KavelEngine", "Camera")
KAVEL_TABLE_METHOD(method_Camera_FireOnPostRender, "KavelEngine", "Camera", "FireOnPostRender")
KAVEL_TABLE_METHOD(method_Camera_FireOnPreCull, "KavelEngine", "Camera", "FireOnPreCull")
KAVEL_TABLE_METHOD(method_Camera_FireOnPreRender, "KavelEngine", "Camera", "FireOnPreRender")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Color, "KavelEngine", "Color")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Color32, "KavelEngine", "Color32")
KAVEL_TABLE_CLASS(klass_Component, "KavelEngine", "Component")
KAVEL_TABLE_CLASS(klass_Coroutine, "KavelEngine", "Coroutine")
KAVEL_TABLE_METHOD(method_CullingGroup_SendEvents, "KavelEngine", "CullingGroup", "SendEvents")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Display, "KavelEngine", "Display")
KAVEL_TABLE_METHOD(method_Display_FireDisplaysUpdated, "KavelEngine", "Display", "FireDisplaysUpdated")
KAVEL_TABLE_METHOD(method_Display_RecreateDisplayList, "KavelEngine", "Display", "RecreateDisplayList")
KAVEL_TABLE_CLASS(klass_Experimental_Director_GenericMixerPlayable, "KavelEngine.Experimental.Director",
                  "GenericMixerPlayable")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Experimental_Director_Playable, "KavelEngine.Experimental.Director", "Playable")
KAVEL_TABLE_CLASS(klass_Experimental_Director_ScriptPlayable, "KavelEngine.Experimental.Director", "ScriptPlayable")
KAVEL_TABLE_CLASS(klass_Gradient, "KavelEngine", "Gradient")
KAVEL_TABLE_OPTIONAL_CLASS(klass_GradientAlphaKey, "KavelEngine", "GradientAlphaKey")
KAVEL_TABLE_OPTIONAL_CLASS(klass_GradientColorKey, "KavelEngine", "GradientColorKey")
KAVEL_TABLE_OPTIONAL_CLASS(klass_HideInInspector, "KavelEngine", "HideInInspector")
KAVEL_TABLE_CLASS(klass_HostData, "KavelEngine", "HostData")
KAVEL_TABLE_OPTIONAL_CLASS(klass_ImageEffectOpaque, "KavelEngine", "ImageEffectOpaque")
KAVEL_TABLE_OPTIONAL_CLASS(klass_ImageEffectTransformsToLDR, "KavelEngine", "ImageEffectTransformsToLDR")
KAVEL_TABLE_CLASS(klass_iOS_ADBannerView, "KavelEngine.iOS", "ADBannerView")
KAVEL_TABLE_METHOD(method_iOS_ADBannerView_FireBannerFailedToLoad, "KavelEngine.iOS", "ADBannerView",
                   "FireBannerFailedToLoad")
KAVEL_TABLE_METHOD(method_iOS_ADBannerView_FireBannerWasClicked, "KavelEngine.iOS", "ADBannerView",
                   "FireBannerWasClicked")
KAVEL_TABLE_METHOD(method_iOS_ADBannerView_FireBannerWasLoaded, "KavelEngine.iOS", "ADBannerView",
                   "FireBannerWasLoaded")
KAVEL_TABLE_CLASS(klass_iOS_ADInterstitialAd, "KavelEngine.iOS", "ADInterstitialAd")
KAVEL_TABLE_METHOD(method_iOS_ADInterstitialAd_FireInterstitialWasLoaded, "KavelEngine.iOS", "ADInterstitialAd",
                   "FireInterstitialWasLoaded")
KAVEL_TABLE_METHOD(method_iOS_ADInterstitialAd_FireInterstitialWasViewed, "KavelEngine.iOS", "ADInterstitialAd",
                   "FireInterstitialWasViewed")
KAVEL_TABLE_CLASS(klass_iOS_LocalNotification, "KavelEngine.iOS", "LocalNotification")
KAVEL_TABLE_OPTIONAL_CLASS(klass_iOS_OnDemandResourcesRequest, "KavelEngine.iOS", "OnDemandResourcesRequest")
KAVEL_TABLE_CLASS(klass_iOS_RemoteNotification, "KavelEngine.iOS", "RemoteNotification")
KAVEL_TABLE_CLASS(klass_ISerializationCallbackReceiver, "KavelEngine", "ISerializationCallbackReceiver")
KAVEL_TABLE_CLASS(klass_Keyframe, "KavelEngine", "Keyframe")
KAVEL_TABLE_OPTIONAL_CLASS(klass_LayerMask, "KavelEngine", "LayerMask")
KAVEL_TABLE_OPTIONAL_CLASS(klass_LOD, "KavelEngine", "LOD")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Matrix4x4, "KavelEngine", "Matrix4x4")
KAVEL_TABLE_CLASS(klass_MonoBehaviour, "KavelEngine", "MonoBehaviour")
KAVEL_TABLE_CLASS(klass_NetworkMessageInfo, "KavelEngine", "NetworkMessageInfo")
KAVEL_TABLE_CLASS(klass_NetworkPlayer, "KavelEngine", "NetworkPlayer")
KAVEL_TABLE_CLASS(klass_NetworkViewID, "KavelEngine", "NetworkViewID")
KAVEL_TABLE_CLASS(klass_Object, "KavelEngine", "Object")
KAVEL_TABLE_OPTIONAL_CLASS(klass_ProceduralPropertyDescription, "KavelEngine", "ProceduralPropertyDescription")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Quaternion, "KavelEngine", "Quaternion")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Rect, "KavelEngine", "Rect")
KAVEL_TABLE_OPTIONAL_CLASS(klass_RectOffset, "KavelEngine", "RectOffset")
KAVEL_TABLE_METHOD(method_RectTransform_SendReapplyDrivenProperties, "KavelEngine", "RectTransform",
                   "SendReapplyDrivenProperties")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Rendering_CommandBuffer, "KavelEngine.Rendering", "CommandBuffer")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Rendering_GraphicsDeviceType, "KavelEngine.Rendering", "GraphicsDeviceType")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Rendering_ReflectionProbeBlendInfo, "KavelEngine.Rendering",
                           "ReflectionProbeBlendInfo")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Rendering_SphericalHarmonicsL2, "KavelEngine.Rendering", "SphericalHarmonicsL2")
KAVEL_TABLE_OPTIONAL_CLASS(klass_RenderTexture, "KavelEngine", "RenderTexture")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Resolution, "KavelEngine", "Resolution")
KAVEL_TABLE_CLASS(klass_ResourceRequest, "KavelEngine", "ResourceRequest")
KAVEL_TABLE_CLASS(klass_RPC, "KavelEngine", "RPC")
KAVEL_TABLE_CLASS(klass_SceneManagement_SceneManager, "KavelEngine.SceneManagement", "SceneManager")
KAVEL_TABLE_METHOD(method_SceneManagement_SceneManager_Internal_ActiveSceneChanged, "KavelEngine.SceneManagement",
                   "SceneManager", "Internal_ActiveSceneChanged")
KAVEL_TABLE_METHOD(method_SceneManagement_SceneManager_Internal_SceneLoaded, "KavelEngine.SceneManagement",
                   "SceneManager", "Internal_SceneLoaded")
KAVEL_TABLE_METHOD(method_SceneManagement_SceneManager_Internal_SceneUnloaded, "KavelEngine.SceneManagement",
                   "SceneManager", "Internal_SceneUnloaded")
KAVEL_TABLE_CLASS(klass_ScriptableObject, "KavelEngine", "ScriptableObject")
KAVEL_TABLE_METHOD(method_SendMouseEvents_DoSendMouseEvents, "KavelEngine", "SendMouseEvents", "DoSendMouseEvents")
KAVEL_TABLE_METHOD(method_SendMouseEvents_SetMouseMoved, "KavelEngine", "SendMouseEvents", "SetMouseMoved")
KAVEL_TABLE_CLASS(klass_Serialization_FormerlySerializedAsAttribute, "KavelEngine.Serialization",
                  "FormerlySerializedAsAttribute")
KAVEL_TABLE_CLASS(klass_SerializeField, "KavelEngine", "SerializeField")
KAVEL_TABLE_CLASS(klass_SerializePrivateVariables, "KavelEngine", "SerializePrivateVariables")
KAVEL_TABLE_CLASS(klass_SetupCoroutine, "KavelEngine", "SetupCoroutine")
KAVEL_TABLE_METHOD(method_SetupCoroutine_InvokeMember, "KavelEngine", "SetupCoroutine", "InvokeMember")
KAVEL_TABLE_METHOD(method_SetupCoroutine_InvokeMoveNext, "KavelEngine", "SetupCoroutine", "InvokeMoveNext")
KAVEL_TABLE_CLASS(klass_SharedBetweenAnimatorsAttribute, "KavelEngine", "SharedBetweenAnimatorsAttribute")
KAVEL_TABLE_CLASS(klass_SocialPlatforms_GameCenter_GameCenterPlatform, "KavelEngine.SocialPlatforms.GameCenter",
                  "GameCenterPlatform")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_AchievementCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_AuthenticateCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_ClearAchievementDescriptions,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_ClearFriends,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_ClearUsers,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_LeaderboardCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_PopulateLocalUser,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_ProgressCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_SafeSetUserImage,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_ScoreCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_ScoreLoaderCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_SetAchievementDescription,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_SetAchievementDescriptionImage,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_SetFriendImage,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_SetFriends,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_SetUser,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_SetUserImage,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_TriggerAchievementDescriptionCallback,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
                   "TriggerAchievementDescriptionCallback")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_TriggerFriendsCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_TriggerResetAchievementCallback,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback")
KAVEL_TABLE_METHOD(method_SocialPlatforms_GameCenter_GameCenterPlatform_TriggerUsersCallbackWrapper,
                   "KavelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper")
KAVEL_TABLE_CLASS(klass_SocialPlatforms_GameCenter_GcAchievementData, "KavelEngine.SocialPlatforms.GameCenter",
                  "GcAchievementData")
KAVEL_TABLE_CLASS(klass_SocialPlatforms_GameCenter_GcAchievementDescriptionData,
                  "KavelEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData")
KAVEL_TABLE_CLASS(klass_SocialPlatforms_GameCenter_GcScoreData, "KavelEngine.SocialPlatforms.GameCenter", "GcScoreData")
KAVEL_TABLE_CLASS(klass_SocialPlatforms_GameCenter_GcUserProfileData, "KavelEngine.SocialPlatforms.GameCenter",
                  "GcUserProfileData")
KAVEL_TABLE_METHOD(method_StackTraceUtility_ExtractStackTrace, "KavelEngine", "StackTraceUtility", "ExtractStackTrace")
KAVEL_TABLE_METHOD(method_StackTraceUtility_PostprocessStacktrace, "KavelEngine", "StackTraceUtility",
                   "PostprocessStacktrace")
KAVEL_TABLE_METHOD(method_StackTraceUtility_ExtractStringFromExceptionInternal, "KavelEngine", "StackTraceUtility",
                   "ExtractStringFromExceptionInternal")
KAVEL_TABLE_METHOD(method_StackTraceUtility_SetProjectFolder, "KavelEngine", "StackTraceUtility", "SetProjectFolder")
KAVEL_TABLE_CLASS(klass_StateMachineBehaviour, "KavelEngine", "StateMachineBehaviour")
KAVEL_TABLE_METHOD(method_UnhandledExceptionHandler_RegisterUECatcher, "KavelEngine", "UnhandledExceptionHandler",
                   "RegisterUECatcher")
KAVEL_TABLE_CLASS(klass_KavelException, "KavelEngine", "KavelException")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Vector2, "KavelEngine", "Vector2")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Vector3, "KavelEngine", "Vector3")
KAVEL_TABLE_OPTIONAL_CLASS(klass_Vector4, "KavelEngine", "Vector4")
KAVEL_TABLE_CLASS(klass_WaitForEndOfFrame, "KavelEngine", "WaitForEndOfFrame")
KAVEL_TABLE_CLASS(klass_WaitForFixedUpdate, "KavelEngine", "WaitForFixedUpdate")
KAVEL_TABLE_CLASS(klass_WaitForSeconds, "KavelEngine", "WaitForSeconds")
KAVEL_TABLE_OPTIONAL_CLASS(klass_WWW, "KavelEngine", "WWW")
