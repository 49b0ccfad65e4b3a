/*
 * Gives event records value semantics: each owns a separate heap copy of its command name, while
 * CopyFields carries over everything else.
 */
#include "Runtime/Objects/InputEvent.h"

#include "Runtime/Core/Strings/StringUtility.h"

#include <cstring>

InputEvent::InputEvent(int32_t index)
    : type(kDefaultType), data0{}, mousePosition{0.0f, 0.0f}, data1{}, modifiers(0), data2{}, character(0), keyCode(0),
      displayIndex(index), m_CommandName(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other) : m_CommandName(nullptr)
{
    CopyFields(other);
    m_CommandName = DuplicateCString(other.m_CommandName);
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // The copy comes first, so that assigning a record to itself keeps its name.
    char* name = DuplicateCString(other.m_CommandName);
    CopyFields(other);
    delete[] m_CommandName;
    m_CommandName = name;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] m_CommandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Duplicated before the delete because name may point into the record's current command name.
    char* copy = DuplicateCString(name);
    delete[] m_CommandName;
    m_CommandName = copy;
}

// Leaves out m_CommandName, whose ownership the callers handle: the copy constructor has none to
// free, the assignment frees the old one. A field added to the record must be copied here too.
void InputEvent::CopyFields(const InputEvent& other)
{
    type = other.type;
    std::memcpy(data0, other.data0, sizeof(data0));
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    std::memcpy(data1, other.data1, sizeof(data1));
    modifiers = other.modifiers;
    std::memcpy(data2, other.data2, sizeof(data2));
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
}

