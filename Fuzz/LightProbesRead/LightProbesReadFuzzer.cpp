// Reads a light-probe asset from arbitrary bytes through the plain,
// byte-swapped and converting readers, then rebuilds its probe-set map and
// searches it. Input: the object. Damaged counts must be refused without
// allocating their size, never crash.

#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/GI/LightProbes.h"

namespace
{
bool InitializeLightProbesRuntime()
{
    return StartManagerClassesFuzzRuntime({{LightProbes::kClassID, &LightProbes::RegisterClass}});
}

void UseLightProbes(LightProbes& probes)
{
    probes.RebuildProbeSetMap();
    for (const ProbeSetIndex& set : probes.GetData().m_ProbeSets)
        probes.GetProbeSetMap().FindOffset(set.m_Hash);
    probes.GetProbeCount();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeLightProbesRuntime();
    (void)initialized;
    FuzzBlocks blocks(data, size);
    auto* probes = static_cast<LightProbes*>(Object::Produce(LightProbes::kClassID));
    ReadObjectEveryWay(*probes, blocks, size, 0, &UseLightProbes);
    DestroySingleObject(probes);
    return 0;
}
