#pragma once
// The program's start-up sequence and exit routine; GUI thread.

#include <string>

namespace app {

// The window and all its controls exist and the window is still hidden.
void onMainWindowCreated();
// The window is going away.
void onMainWindowDestroyed();
// Called once by the run time when the program ends.
void releaseKeyArrays();

// The temporary folder's path, a separator, then the tune's file name. The folder text already ends
// in a separator, so the path holds two; both systems take that as one.
std::string tempTunePath();
// Puts the embedded tune under the path as a new file; true when it stands there now. Never writes
// through a link or into another user's file.
bool writeDefaultTune(const std::string& path);

} // namespace app
