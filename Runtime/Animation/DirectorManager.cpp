#include "Runtime/Animation/DirectorManager.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

namespace
{
RuntimeStatic<DirectorManager> g_DirectorManager(kMemDirector, 16, "Director", "DirectorManager");
}

DirectorManager* GetDirectorManagerPtr()
{
    return g_DirectorManager.Get();
}

DirectorManager& GetDirectorManager()
{
    return *g_DirectorManager.Get();
}

DirectorManager::DirectorManager()
{
    m_BlockPool.SetGrowthFactor(1.0f);
    m_HandleNodes.reserve(kPlayableHandlePreallocated);
    for (int32_t i = 0; i < kPlayableHandlePreallocated; ++i)
    {
        PlayableHandleNode* node = KavelNew<PlayableHandleNode>(kMemDirector);
        node->Clear();
        node->version = kPlayableHandleFirstVersion;
        m_HandleNodes.push_back(node);
        m_FreeHandleNodes.Push(node);
    }
}

DirectorManager::~DirectorManager()
{
    ProcessPendingDestroys();
    while (m_FreeHandleNodes.Pop() != nullptr)
    {
    }
    for (PlayableHandleNode* node : m_HandleNodes)
        KavelDelete(node, kMemDirector);
}

PlayableHandleNode* DirectorManager::TakeHandleNode()
{
    if (AtomicNode* node = m_FreeHandleNodes.Pop())
        return static_cast<PlayableHandleNode*>(node);
    PlayableHandleNode* node = KavelNew<PlayableHandleNode>(kMemDirector);
    node->Clear();
    node->version = kPlayableHandleLateVersion;
    std::lock_guard<std::mutex> lock(m_HandleNodesMutex);
    m_HandleNodes.push_back(node);
    return node;
}

AtomicNode* DirectorManager::NewQueueNode(void* payload)
{
    AtomicNode* node = KavelNew<AtomicNode>(kMemDirector);
    node->Clear();
    node->SetData(0, payload);
    return node;
}

void DirectorManager::QueuePlayableDestroy(Playable* playable)
{
    m_PendingDestroys.Push(NewQueueNode(playable));
}

void DirectorManager::ProcessPendingDestroys()
{
    // Popping one at a time keeps nodes queued by a release callback in this pass.
    while (AtomicNode* node = m_PendingDestroys.Pop())
    {
        Playable* playable = static_cast<Playable*>(node->Data(0));
        KavelDelete(node, kMemDirector);
        playable->ReleaseResources();
        KavelDelete(playable, kMemDirector);
    }
}
