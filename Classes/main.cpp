#include "Classes/KavelAppController.h"
#include "Runtime/Platform/iOS/IOSLayerInstall.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

int main(int argc, char** argv)
{
    InstallPlayerEngineInterface();
    InstallIOSPlatformLayer();
    return KavelMain(argc, argv);
}
