/*
 * Fills the call tables before handing control to KavelMain, since the application may call
 * through them from its first step on.
 */
#include "Classes/PlayerMain.h"

#include "Classes/KavelAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/iPhone_Sensors.h"
#include "Runtime/Platform/iOS/IOSLayerInstall.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

void InstallPlayer()
{
    InstallPlayerEngineInterface();
    InstallGLPlatformServices();
    InstallIOSPlatformLayer();
    InstallSensors();
    InstallKeyboard();
}

int KavelPlayerMain(int argc, char** argv)
{
    InstallPlayer();
    return KavelMain(argc, argv);
}
