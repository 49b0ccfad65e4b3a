#include "Classes/KavelAppController.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

int main(int argc, char** argv)
{
    InstallPlayerEngineInterface();
    return KavelMain(argc, argv);
}
