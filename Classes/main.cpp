#include "Classes/KavelAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/iPhone_Sensors.h"
#include "Runtime/Platform/iOS/IOSLayerInstall.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

int main(int argc, char** argv)
{
    InstallPlayerEngineInterface();
    InstallGLPlatformServices();
    InstallIOSPlatformLayer();
    InstallSensors();
    InstallKeyboard();
    return KavelMain(argc, argv);
}
