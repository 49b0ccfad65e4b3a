/*
 * Adds three manager classes to the class registration list, each with only its RegisterClass
 * callback; the null arguments leave the remaining callback slots empty.
 */
#include "Runtime/Cloud/CloudInstall.h"

#include "Runtime/Cloud/CloudServiceHandler.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Scripting/RegisterBindings.h"

void AddCloudEngineParts()
{
    AddClassRegistration(CloudWebServicesManager::kClassID, &CloudWebServicesManager::RegisterClass, nullptr, nullptr,
                         nullptr);
    AddClassRegistration(KavelAnalyticsManager::kClassID, &KavelAnalyticsManager::RegisterClass, nullptr, nullptr,
                         nullptr);
    AddClassRegistration(KavelConnectSettings::kClassID, &KavelConnectSettings::RegisterClass, nullptr, nullptr,
                         nullptr);
}
