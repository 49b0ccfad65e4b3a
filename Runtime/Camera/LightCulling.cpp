#include "Runtime/Camera/LightCulling.h"

namespace
{
LightManager* g_LightManager = nullptr;
}

float GetLightLuminance(const LightData& light)
{
    return light.intensity * (0.3f * light.color.x + 0.59f * light.color.y + 0.11f * light.color.z);
}

int32_t GetLightBakeState(const LightData& light)
{
    if (light.type == kLightArea)
        return kLightBakeBaked;
    if (light.bakeIndex < 0)
        return kLightBakeRealtime;
    return light.lightmappingMode == 1 ? kLightBakeMixed : kLightBakeBaked;
}

void LightListNode::RemoveFromList()
{
    if (m_Next == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
}

LightManager::LightManager()
{
    m_Head.m_Prev = m_Head.m_Next = &m_Head;
}

LightManager::~LightManager()
{
    // Lights still linked outlive the registry; leave them unlinked.
    while (m_Head.m_Next != &m_Head)
        m_Head.m_Next->RemoveFromList();
    m_Head.m_Prev = m_Head.m_Next = nullptr;
}

void LightManager::AddLight(LightListNode& node)
{
    node.RemoveFromList();
    node.m_Prev = m_Head.m_Prev;
    node.m_Next = &m_Head;
    m_Head.m_Prev->m_Next = &node;
    m_Head.m_Prev = &node;
}

int32_t LightManager::GetLightCount() const
{
    int32_t count = 0;
    for (const LightListNode* node = First(); node != nullptr; node = Next(*node))
        ++count;
    return count;
}

void SetLightManager(LightManager* manager)
{
    g_LightManager = manager;
}

LightManager* GetLightManager()
{
    return g_LightManager;
}
