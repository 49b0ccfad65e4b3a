#pragma once

// A stand-in for the scene's light probes: four probes in one tetrahedron
// whose weights vary linearly with the position. Test and benchmark code.

#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderNode.h"

#include <vector>

// Every cell of a grid gets its own coefficients.
class FakeProbeField : public LightingSceneSource, public RenderNodeProbeSource
{
public:
    FakeProbeField()
    {
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
                probes[k].sh[j] = float(k + 1) + 0.01f * float(j);
    }
    bool HasLightProbes() const override { return probeCount > 0; }
    bool GetLightProbeData(LightProbeDataView& out) const override
    {
        out = LightProbeDataView();
        out.tetrahedra = &tetrahedron;
        out.tetrahedronCount = 1;
        out.coefficients = probes;
        out.probeCount = probeCount;
        return true;
    }
    int32_t FindProbeTetrahedron(const Vector3f& p, int32_t hint, float weights[4]) const override
    {
        if (hints != nullptr)
            hints->push_back(hint);
        Weights(p, weights);
        return 0;
    }
    static void Weights(const Vector3f& p, float w[4])
    {
        w[0] = 0.25f + 0.01f * p.x;
        w[1] = 0.25f + 0.01f * p.y;
        w[2] = 0.25f + 0.01f * p.z;
        w[3] = 1.0f - w[0] - w[1] - w[2];
    }
    // Coefficient i of a colour channel at a world position.
    float Expected(const Vector3f& p, int channel, int i) const
    {
        float w[4];
        Weights(p, w);
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
            sum += w[k] * probes[k].GetCoefficient(channel, i);
        return sum;
    }

    SphericalHarmonicsL2 probes[4];
    Tetrahedron tetrahedron = {{0, 1, 2, 3}, {}, {}};
    uint32_t probeCount = 4;
    // The search hints, when set; single-threaded use only.
    std::vector<int32_t>* hints = nullptr;
};
