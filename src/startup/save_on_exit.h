// SaveOnExit: the exit procedure of door mode. Whatever ends the run once it is installed, it
// writes the caller's record back into player.dat under the file's lock (with the bank record,
// where that changed since bank.dat was written), then the error log, also after a save that
// failed, then hands over to the exit procedure it found (the kit's end step).
#pragma once

namespace quill {

// Set by start-up once it holds player.dat's lock.
extern bool PlayerFileLocked;

// Keeps the exit procedure in place and installs SaveOnExit in front of it.
void InstallSaveOnExit();

}  // namespace quill
