#pragma once

// Processor hint for the body of a spin loop: lets the sibling hardware thread
// run and saves power while the awaited value has not changed yet.
inline void SpinWaitPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}
