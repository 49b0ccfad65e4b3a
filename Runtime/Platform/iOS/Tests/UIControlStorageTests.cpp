// The UI toolkit's controls keep their stored fields on the player: a
// drop-down written through the script-field serialization and read into a
// new one has the navigation, colours, sprite state, value and options of
// the first.
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "ScriptAPI/Core/NewObject.h"
#include "UIToolkit/Controls/Dropdown.h"

#include <gtest/gtest.h>

#include <vector>

TEST_F(SandboxFixture, AStoredDropdownKeepsItsNavigationColoursValueAndOptions)
{
    ExpectInFreshProcess(
        [this]
        {
            using namespace KavelEngine::UI;
            // Both assemblies are named before the player starts, as the class of the drop-down
            // and the cache built on it are looked up in the started player.
            tools::DataFolderOptions options;
            options.objectsPerScene = 1;
            options.assemblies = {"KavelEngine.dll", "KavelEngine.UI.dll"};
            StartPlayerWithScripts(m_Bundle, options);
            // A fatal failure inside the helper returns from the helper alone, so it has to be
            // asked for here. Without this the class lookup would go on in a player that did not
            // start.
            if (::testing::Test::HasFatalFailure())
                return;
            const srt::Class* klass = srt::ClassOf<Dropdown>();
            MonoScriptCache cache(klass);
            auto* source = reinterpret_cast<Dropdown*>(ScriptingObjectNew(klass));
            source->ctor();
            source->m_Navigation.set_mode(NavigationMode::Explicit);
            source->m_Colors.m_PressedColor = KavelEngine::Color{0.25f, 0.5f, 0.75f, 1.0f};
            source->m_Colors.m_FadeDuration = 0.3f;
            source->m_Transition = Transition::SpriteSwap;
            // Written straight into the field while the options are still to be added. Index 1
            // will be the option "second".
            source->m_Value = 1;
            for (const char* text : {"first", "second"})
            {
                auto* data = kvapi::NewObject<OptionData>();
                data->ctor(srt::StringNew(text));
                source->get_options()->Add(data);
            }

            BlockMemoryCacheWriter memory(kMemTempAlloc);
            BinaryStreamWriter writer;
            CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
            cursor.Begin(memory);
            TransferScriptFields(writer, reinterpret_cast<ScriptingObjectPtr>(source), klass, &cache);
            cursor.End();
            // The buffer is 16 bytes longer than the data. The read side is told both sizes, and
            // its cursor ends at the data size, so the zeroed tail is not read as fields.
            std::vector<uint8_t> bytes(memory.GetFileSize() + 16);
            // The writer keeps its bytes in separate blocks, so they are gathered into one run:
            // byte i lies in block i / kBlockSize at offset i % kBlockSize.
            for (size_t i = 0; i < memory.GetFileSize(); ++i)
                bytes[i] = memory.GetBlocks()[i / BlockMemoryCacheWriter::kBlockSize]
                                             [i % BlockMemoryCacheWriter::kBlockSize];

            // The gathered bytes serve as a single block, so the block size handed over is that of
            // the whole buffer.
            uint8_t* blocks[] = {bytes.data()};
            MemoryCacherReadBlocks stored(blocks, memory.GetFileSize(), bytes.size());
            BinaryStreamReader reader(0);
            reader.GetCursor().Begin(stored, 0, memory.GetFileSize());
            auto* copy = reinterpret_cast<Dropdown*>(ScriptingObjectNew(klass));
            // Allocation and construction are separate calls. The copy is constructed before the
            // fields are read over it, so values the constructor sets cannot overwrite the stored
            // ones.
            copy->ctor();
            TransferScriptFields(reader, reinterpret_cast<ScriptingObjectPtr>(copy), klass, &cache);
            reader.GetCursor().End();

            EXPECT_EQ(copy->m_Navigation.get_mode(), NavigationMode::Explicit);
            EXPECT_TRUE(copy->m_Colors == source->m_Colors);
            EXPECT_EQ(copy->m_Transition, Transition::SpriteSwap);
            EXPECT_EQ(copy->m_Value, 1);
            // Fatal on a wrong count, because the next line takes the item at index 1.
            ASSERT_EQ(copy->get_options()->get_Count(), 2);
            EXPECT_EQ(srt::StringToUTF8(copy->get_options()->get_Item(1)->get_text()), "second");
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
