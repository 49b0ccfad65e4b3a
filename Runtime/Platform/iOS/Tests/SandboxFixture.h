#pragma once

#include "Platform/System/Bundle.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/UserDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// A fresh sandbox with an application bundle in a temporary folder.
class SandboxFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/kavel-ios-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_Root = name;
        LiveRoot() = m_Root;
        LiveRootOwner() = ::getpid();
        // A fresh-process copy of a test ends with exit() and may skip the
        // fixture's TearDown; its sandbox is removed on the way out instead.
        // A forked child shares its parent's sandbox and leaves it alone.
        static const bool removedAtExit = std::atexit(&RemoveLiveRoot) == 0;
        (void)removedAtExit;
        m_Bundle = m_Root + "/Kavel.app";
        std::filesystem::create_directories(m_Bundle);
        sys::SetSandboxRoot(m_Root);
        sys::CreateSandboxFolders();
        SetInfo("<key>CFBundleIdentifier</key><string>com.example.game</string>");
    }
    void TearDown() override
    {
        sys::UserDefaults::ResetStandard();
        sys::SetSandboxRoot("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
        LiveRoot().clear();
    }
    // Rewrites the bundle's Info.plist with the given dictionary entries.
    void SetInfo(const std::string& entries)
    {
        std::ofstream(m_Bundle + "/Info.plist", std::ios::trunc) << "<plist><dict>" << entries << "</dict></plist>";
        sys::Bundle::SetMainBundlePath(m_Bundle);
        sys::UserDefaults::ResetStandard();
    }
    void WriteBundleFile(const std::string& name, const std::string& contents)
    {
        std::ofstream(m_Bundle + "/" + name, std::ios::binary | std::ios::trunc) << contents;
    }

    std::string m_Root;
    std::string m_Bundle;

private:
    static std::string& LiveRoot()
    {
        static std::string root;
        return root;
    }
    static pid_t& LiveRootOwner()
    {
        static pid_t owner = 0;
        return owner;
    }
    static void RemoveLiveRoot()
    {
        if (LiveRoot().empty() || LiveRootOwner() != ::getpid())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(LiveRoot(), ignored);
    }
};
