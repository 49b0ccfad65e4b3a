#pragma once

#include <cstdint>

// The engine's record of one user-interface input event. The command name is
// a private copy that the record owns and frees; two records never share one.
class InputEvent
{
public:
    static constexpr int32_t kDefaultType = 11;

    explicit InputEvent(int32_t displayIndex = 0);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Null or the record's own copy; the bindings read null as "".
    const char* GetCommandName() const { return m_CommandName; }
    // Stores a copy of name (null clears it).
    void SetCommandName(const char* name);

    int32_t type;
    uint8_t data0[4];
    float mousePosition[2];
    uint8_t data1[12];
    int32_t modifiers;
    uint8_t data2[8];
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;

private:
    void CopyFields(const InputEvent& other);

    char* m_CommandName;
};
