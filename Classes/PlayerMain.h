#pragma once

// Fills every table the shell, the iOS layer and the player call through:
// the engine interface, the GL services, the iOS platform layer, the
// sensors and the keyboard. Once per process, before the application starts.
void InstallPlayer();

// The player process: InstallPlayer, then the application on the command
// line. Returns the exit status.
int KavelPlayerMain(int argc, char** argv);
