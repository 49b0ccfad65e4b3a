/*
 * Passes both calls on to the scrollbar, which must be assigned beforehand; Step works from the
 * current value, so at 0.5 a delta of -0.25 asks for 0.25.
 */
#include "Game/Ui/ScrollbarStepper.h"

#include "UIToolkit/Controls/ValueControls.h"

namespace kvgame
{
void ScrollbarStepper::ResetValue()
{
    scrollbar->set_value(0.0f);
}

void ScrollbarStepper::Step(float delta)
{
    scrollbar->set_value(scrollbar->get_value() + delta);
}

void ScrollbarStepper::RegisterClass(srt::ClassBuilder<ScrollbarStepper>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ScrollbarStepper::scrollbar>("scrollbar");
    c.method<&ScrollbarStepper::ResetValue>("ResetValue");
    c.method<&ScrollbarStepper::Step>("Step");
}
} // namespace kvgame
