#pragma once

#include "Runtime/Objects/NamedObject.h"

#include <string>

// A file's raw contents placed in the game: text or arbitrary bytes. Also the
// base of the script and shader assets, which reuse its source storage.
class TextAsset : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49)
    KAVEL_DECLARE_SERIALIZE(TextAsset)

public:
    TextAsset(MemLabelId label, ObjectCreationMode mode);

    // Replaces the contents; true when taken.
    virtual bool AssignScript(const std::string& script);
    virtual void SetScript(const std::string& script) { AssignScript(script); }
    // The shared empty string; the script and shader assets give their own.
    virtual const std::string& GetOwnText() const;

    // The whole contents, zero bytes included.
    const std::string& GetScript() const { return m_Script; }
    // The contents read as zero-terminated UTF-8: up to the first zero byte.
    std::string GetScriptText() const;

    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

private:
    std::string m_Script;
    std::string m_PathName;
};
