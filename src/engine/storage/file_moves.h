#pragma once

#include <string>

#include "engine/analysis/expected.h"

namespace markwise {

// What a move does when the target name is taken.
enum class ExistingTarget { Keep, Replace };

// True when anything at all lies at `path`, a dangling link included.
bool PathTaken(const std::string& path);

// True when `path` is a regular file, or a link to one.
bool RegularFileExists(const std::string& path);

// True when both are regular files (links not followed) with the same bytes.
bool SameFileContent(const std::string& a, const std::string& b);

// Moves the file `from` to `to`. Within one file system it is a rename; across
// file systems the file is copied beside the target, flushed, put in place,
// and only then is `from` deleted (MoveByCopy). With Keep an existing target is
// never touched and the move fails; with Replace the target is replaced in one
// step, so it is never lost before the new file is in place. On failure `from`
// is where it was.
Status MoveFile(const std::string& from, const std::string& to, ExistingTarget existing);

// The copying move that MoveFile uses across file systems.
Status MoveByCopy(const std::string& from, const std::string& to, ExistingTarget existing);

// The process run's move of a page: MoveFile with Replace, except that a
// rename within one file system does not wait for the folders to reach the
// disk. A rename is one step in the file system's journal: after a crash the
// page is under one name or the other, never under none, and a move a crash
// undoes merely has the page read again. A folder at `from` is not moved.
Status MoveFileReplacing(const std::string& from, const std::string& to);

}  // namespace markwise
