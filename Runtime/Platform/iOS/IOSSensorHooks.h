#pragma once

// What the shell's sensor layer offers the iOS layer: the start of the
// motion sensors and the per-frame controller poll. Empty slots are skipped.
struct IOSSensorHooks
{
    void (*startMotionSensors)() = nullptr;
    void (*pollGameControllers)() = nullptr;
};
IOSSensorHooks& GetIOSSensorHooks();
