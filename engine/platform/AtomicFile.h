#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

// Puts `size` bytes in place of the file at `fullPath` without ever leaving a
// partly written file there: the bytes go to a new file in the same folder,
// which is flushed to disk and then renamed over the target. Every write, the
// flush and the close are checked; on any failure the new file is removed,
// the old file (if any) is left as it was, and false is returned with errno
// telling why.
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

// Moves the files `path` + suffix that exist (the empty suffix is the file
// itself; others are its companions, e.g. a journal) to the first free name of
// `path.tag`, `path.tag-2`, `path.tag-3`, ..., each keeping its suffix after
// the new name. A name that exists is never replaced, not even one that
// another process takes meanwhile. Returns the new name (without suffix);
// empty when none of the files existed or a move failed, with errno telling
// why (ENOENT: none existed).
std::string keepAside(const std::string& path, const std::string& tag,
                      const std::vector<std::string>& suffixes = {""});

// Opens a file named from outside for reading only when it is a regular file:
// a named pipe, a device or a folder in its place is refused at once, never
// waited on (a plain open of a pipe blocks until something writes to it).
// Returns the descriptor (close-on-exec), or -1 with errno set; EINVAL when
// the name is there but is not a regular file.
int openRegularFile(const std::string& path);
// The same as a stdio stream opened "rb"; null on failure, errno as above.
std::FILE* fopenRegularFile(const std::string& path);
// True when the name is there but is something other than a regular file
// (a symbolic link counts as what it points to).
bool isPresentButNotRegular(const std::string& path);

} // namespace engine
