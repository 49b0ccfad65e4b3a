// Feeds fuzzed bytes to one of the lighting kit's readers (byte 0 picks it)
// through a memory stream. Damaged data must be refused with null or false,
// never read past its end, and whatever is accepted must be usable.

#include "Platform/LightingKit/LightingKitData.h"

#include <cstdint>

namespace
{
// Installed for the length of a run so that the reports damaged input provokes are dropped.
void IgnoreLightingKitFuzzMessage(const char*, void*)
{
}

// Fetches at most 64 points, so a workspace claiming 1000 has only indices 0 to 63 read and a
// large count cannot slow the run.
void UseLightingKitWorkspace(Enlighten::InputWorkspace* w)
{
    Enlighten::InputWorkspaceDebugPoint point;
    const Enlighten::s32 n = Enlighten::GetNumberOfPointsInInputWorkspace(w);
    for (Enlighten::s32 i = 0; i < n && i < 64; ++i)
        Enlighten::GetInputWorkspaceDebugPoint(w, &point, i);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector byte must exist; an input of just that byte still runs its reader, on an empty
    // stream.
    if (size < 1)
        return 0;
    Geo::SetMessageHandler(&IgnoreLightingKitFuzzMessage, nullptr);
    Geo::GeoMemoryStream stream(data + 1, size - 1);
    // The remainder makes every byte value pick a reader: 8 gives 2, the system core. A remainder
    // of 5 reaches default.
    switch (data[0] % 6)
    {
    case 0:
        if (Enlighten::InputWorkspace* w = Enlighten::ReadInputWorkspace(stream, ~0u))
        {
            UseLightingKitWorkspace(w);
            Enlighten::DeleteInputWorkspace(w);
        }
        break;
    case 1:
        if (Enlighten::ClusterAlbedoWorkspaceMaterialData* d = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream))
        {
            // Follows every cluster's range into the shared index array, so a range accepted
            // beyond that array shows up as a bad read.
            uint32_t sum = 0;
            for (uint32_t c = 0; c < d->m_ClusterCount; ++c)
                for (uint32_t i = 0; i < d->m_Clusters[c].m_TexelCount; ++i)
                    sum += d->m_TexelIndices[d->m_Clusters[c].m_FirstTexel + i];
            (void)sum;
            Enlighten::DeleteClusterAlbedoWorkspaceMaterialData(d);
        }
        break;
    case 2:
        if (Enlighten::RadSystemCore* c = Enlighten::ReadRadSystemCore(stream, 4))
        {
            Enlighten::s32 w = 0, h = 0;
            Enlighten::GetTextureSize(c, 0, w, h);
            int64_t sum = 0;
            // Widened to 64 bits before multiplying, so large dimensions cannot overflow the
            // bound.
            for (int64_t i = 0; i < int64_t(w) * h; ++i)
                sum += c->m_TexelPoints[i];
            (void)sum;
            Enlighten::DeleteRadSystemCore(c);
        }
        break;
    case 3:
        // A refused read passes its null straight to the delete call.
        Enlighten::DeleteRadProbeSetCore(Enlighten::ReadRadProbeSetCore(stream, ~0u));
        break;
    case 4:
        if (Enlighten::VisibilityData* v = Enlighten::ReadVisibilityData(stream))
        {
            // Touching the last byte checks the stored length against the allocation; an empty
            // block has no last byte.
            if (v->m_Length > 0)
                (void)v->m_Bytes[v->m_Length - 1];
            Enlighten::DeleteVisibilityData(v);
        }
        break;
    default:
        if (Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create())
        {
            // At four bytes per texel, a 2 by 2 texture has its last byte at index 15. Both sizes
            // must be positive, or the index would wrap below zero.
            if (t->Load(stream, -1) && t->GetWidth() > 0 && t->GetHeight() > 0)
                (void)t->GetTexels()[size_t(t->GetWidth()) * t->GetHeight() * 4 - 1];
            // The texture exists before Load is tried, so it is released whether loading succeeded
            // or not.
            t->Release();
        }
        break;
    }
    Geo::SetMessageHandler(nullptr, nullptr);
    return 0;
}
