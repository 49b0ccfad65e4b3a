#pragma once

// Linking of material packages on the generation thread: the jobs waiting
// for a link are pushed into one linker, their outputs get per-texture
// format overrides, and one kit handle is made for the whole batch.

#include "Runtime/Textures/Procedural/ProceduralMaterialData.h"

#include <cstdint>
#include <vector>

struct KitContext;
struct KitLinkerHandle;
struct KitChannelTable;

// Links the jobs; failed ones carry 0x800, linked ones 0x8000 and a link.
void PackSubstances(const std::vector<ProceduralMaterialData*>& jobs, KitContext* kitContext);

// The linker's UID-collision callback: renames the current job's outputs
// (kind 0) or first matching input (kind 1).
void UidCollisionCallback(unsigned int kind, uint32_t oldUid, uint32_t newUid);

// The channel table of one output's override, in the order the engine
// format stores its channels.
KitChannelTable MakeOutputChannelTable(const ProceduralTextureParameters& output);
// The kit format code of an engine format.
int KitFormatCodeOfEngineFormat(int32_t engineFormat);
// Adds a format override for every output; the first kit failure ends it.
int ShuffleOutputs(KitLinkerHandle* handle, std::vector<ProceduralTextureParameters>& outputs,
                   std::vector<SubstanceInput>& inputs);
