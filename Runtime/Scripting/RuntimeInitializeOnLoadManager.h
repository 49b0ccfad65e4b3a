#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <vector>

class AwakeOrderQueue;

// The static script methods the build asks to run when the game starts: the
// engine's own first, then the game's, before and after the first scene's
// objects wake up. Loaded with the first global managers; main thread only.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300)
    KAVEL_DECLARE_SERIALIZE(RuntimeInitializeOnLoadManager)

public:
    // A class that holds such methods.
    struct ClassInfo
    {
        KAVEL_DECLARE_TRANSFER_STRUCT(ClassInfo)
        static constexpr bool kMightContainReferences = false;

        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        std::string m_ClassName;
        // Kept as read: methods are reached through the order lists.
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsKavelClass = false;
    };

    struct ClassMethodInfo
    {
        KAVEL_DECLARE_TRANSFER_STRUCT(ClassMethodInfo)
        static constexpr bool kMightContainReferences = false;

        int32_t m_ClassIndex = 0;
        std::string m_MethodName;
        int32_t m_OrderNumber = 0;
    };

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);

    // Class initialization and cleanup: the two scene-load callbacks.
    static void InitializeClass();
    static void CleanupClass();

    // Runs the engine's list, then the game's list, of the before (true) or
    // after (false) phase. Each list is copied first, so the methods may change
    // the manager. A class or method that is not found is skipped; an
    // exception is logged and the run goes on.
    void RunMethods(bool beforeSceneAwake);

    // Registered on the scene loader's events; they run a phase for load modes 2 and 4.
    static void BeforeSceneAwakeCallback(int32_t scene, AwakeOrderQueue& objects, int32_t loadMode);
    static void AfterSceneAwakeCallback(int32_t scene, AwakeOrderQueue& objects, int32_t loadMode);

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeKavelMethodExecutionOrders;
    std::vector<int32_t> m_AfterKavelMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;

private:
    void RunMethod(int32_t methodIndex);
};
