#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A temporary folder that is removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        char name[] = "/tmp/kavel-system-XXXXXX";
        m_Path = ::mkdtemp(name) != nullptr ? name : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
