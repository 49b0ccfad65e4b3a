#pragma once

namespace kvapi
{
// Runs C::StaticInitializer() exactly once, before the first use of one of
// C's static fields or static members from another class; members that touch
// such statics call this first. Later calls cost one guard load and test, and
// a thread arriving during the first run waits for it to finish.
template <class C> void RunClassConstructor()
{
    static const bool kvInitialized = (C::StaticInitializer(), true);
    (void)kvInitialized;
}
} // namespace kvapi
