#pragma once

// Hands the cloud services' manager classes down to the class list.
void AddCloudEngineParts();
