#pragma once

#include <cstddef>
#include <string>

namespace engine {

// Puts `size` bytes in place of the file at `fullPath` without ever leaving a
// partly written file there: the bytes go to a new file in the same folder,
// which is flushed to disk and then renamed over the target. Every write, the
// flush and the close are checked; on any failure the new file is removed,
// the old file (if any) is left as it was, and false is returned.
//
// The new file gets `exactMode` when it is not negative (e.g. 0600 for
// private settings), otherwise 0666 less the process's umask.
bool writeFileAtomically(const std::string& fullPath, const void* bytes, size_t size, int exactMode = -1);

// Removes what interrupted writes of `fullPath` left behind: the new files of
// writeFileAtomically's own naming beside it whose process is this one (no
// write of this process is under way when it is called) or has ended. Every
// other file is kept, including a write of another live process. Returns how
// many files were removed.
int removeStaleAtomicWrites(const std::string& fullPath);

} // namespace engine
