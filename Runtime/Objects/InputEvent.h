#pragma once

#include <cstdint>
#include <cstring>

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

    // The fields kept in the raw bytes below: pointer movement since the
    // previous frame (data1[0..7]), mouse button (data1[8..11]), touch
    // pressure (data2[0..3]) and click count (data2[4..7]).
    float GetDeltaX() const { return Read<float>(data1, 0); }
    float GetDeltaY() const { return Read<float>(data1, 4); }
    void SetDelta(float x, float y) { Write(data1, 0, x), Write(data1, 4, y); }
    int32_t GetButton() const { return Read<int32_t>(data1, 8); }
    void SetButton(int32_t button) { Write(data1, 8, button); }
    float GetPressure() const { return Read<float>(data2, 0); }
    void SetPressure(float pressure) { Write(data2, 0, pressure); }
    int32_t GetClickCount() const { return Read<int32_t>(data2, 4); }
    void SetClickCount(int32_t count) { Write(data2, 4, count); }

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
    template <class T> static T Read(const uint8_t* bytes, int offset)
    {
        T value;
        std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }
    template <class T> static void Write(uint8_t* bytes, int offset, T value)
    {
        std::memcpy(bytes + offset, &value, sizeof(T));
    }
    void CopyFields(const InputEvent& other);

    char* m_CommandName;
};
