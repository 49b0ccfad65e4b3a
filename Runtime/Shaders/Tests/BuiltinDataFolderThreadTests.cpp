// The default Data folder as the data tool writes it, read by the engine's
// persistent manager (whose file system reads on its own threads): the
// built-in shaders at their ids and the shader name table across files.

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Player/Tests/EngineReadSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/BuiltinShaderSet.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <filesystem>

namespace
{
// The default Data folder read by the engine's persistent manager, the
// built-in resource files reached under the paths other files name them by.
class BuiltinDataFolderTest : public EngineReadTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr,
                               nullptr);
        EngineReadTest::SetUp();
        InstallShaderTextBuilder();
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        EngineReadTest::TearDown();
        Shader::ProcessPendingChanges();
        Shader::ReleaseErrorShader();
        SetShaderTextBuilder(nullptr);
    }

    void WriteFolder(bool archive)
    {
        for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(m_Folder.path()))
            std::filesystem::remove_all(e.path());
        tools::DataFolderOptions options;
        options.archive = archive;
        std::string error;
        ASSERT_TRUE(tools::WriteDataFolder(m_Folder.path(), options, error)) << error;
        ASSERT_EQ(std::filesystem::exists(Path(tools::kDefaultResourcesFile)), !archive);
        if (archive)
            GetFileSystem()->MountPlayerDataArchive(m_Folder.path().c_str(),
                                                    (m_Folder.path() + "/data.kavel3d").c_str());
        PersistentManager& manager = GetPersistentManager();
        manager.SetPathRemap(tools::kDefaultResourcesExternal, Path(tools::kDefaultResourcesFile).c_str());
        manager.SetPathRemap(tools::kBuiltinExtraExternal, Path(tools::kBuiltinExtraFile).c_str());
    }
    std::string Path(const char* file) const { return m_Folder.path() + "/" + file; }
};

} // namespace

TEST_F(BuiltinDataFolderTest, BuiltinShadersAndTheSpriteMaterialSitAtTheirIdsAndTheNameTableFindsThemAcrossFiles)
{
    for (bool archive : {false, true})
    {
        SCOPED_TRACE(archive ? "archive" : "folder");
        WriteFolder(archive);
        ScriptMapper* mapper = Load<ScriptMapper>(Path("globalgamemanagers"), tools::kDataSlotScriptMapper + 1);
        ASSERT_NE(mapper, nullptr);
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        for (const BuiltinShaderEntry& b : kBuiltinShaderSet)
        {
            SCOPED_TRACE(b.name);
            Shader* shader = Load<Shader>(b.file, b.localID);
            ASSERT_NE(shader, nullptr);
            EXPECT_STREQ(shader->GetName(), b.name);
            EXPECT_TRUE(shader->IsSupported());
            EXPECT_EQ(mapper->FindShader(b.name), shader);
        }
        // The sprites' default material beside its shader, named by the
        // graphics settings.
        EXPECT_EQ(GetPersistentManager().GetClassIDForPathAndLocalID(tools::kBuiltinExtraExternal,
                                                                     tools::kSpriteMaterialLocalID),
                  Material::kClassID);
        Material* material = Load<Material>(tools::kBuiltinExtraExternal, tools::kSpriteMaterialLocalID);
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->GetShader(), nullptr);
        EXPECT_STREQ(material->GetShader()->GetName(), "Kavel/Sprite");
        GraphicsSettings* settings =
            Load<GraphicsSettings>(Path("globalgamemanagers"), tools::kDataSlotGraphicsSettings + 1);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetSpritesDefaultMaterial().m_InstanceID, material->GetInstanceID());
        // The error and clear shaders the engine asks the built-in resources
        // for by name are the ones the tool wrote at their ids.
        InitializeBuiltinResources();
        EXPECT_EQ(Shader::GetErrorShader(), Load<Shader>(tools::kDefaultResourcesExternal, 17));
        EXPECT_EQ(Shader::GetClearShader(), Load<Shader>(tools::kDefaultResourcesExternal, 68));
        DestroyBuiltinResources();
        // Nothing at all is logged: every variant comes from its compiled entry.
        for (const LogCapture::Line& l : m_Log.lines())
            ADD_FAILURE() << l.text;
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        DestroyLiveObjects();
        Shader::ReleaseErrorShader();
        for (const std::string& file : {Path("globalgamemanagers"), std::string(tools::kDefaultResourcesExternal),
                                        std::string(tools::kBuiltinExtraExternal)})
            GetPersistentManager().UnloadStream(file.c_str(), true);
    }
}
