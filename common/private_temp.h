#pragma once

#include <QString>

namespace common {

struct PrivateTempResult {
  QString path;   // empty on failure
  QString error;  // what was wrong, empty on success
  bool ok() const { return !path.isEmpty(); }
};

struct ExclusiveTempFile {
  int fd = -1;    // open read/write, close-on-exec; the caller closes it
  QString path;
  QString error;
  bool ok() const { return fd >= 0; }
};

// The per-user private temporary folder: $XDG_RUNTIME_DIR/tolvane/tmp, else /tmp/tolvane-<uid>.
// Created with mode 0700 when missing. Refuses (empty path) a folder that is a symbolic link, not a
// folder, owned by another user, or open to group/others.
QString privateTempDir();
PrivateTempResult privateTempDirChecked();

// Checks (and creates when missing) `dir` as a private folder with the rules above. Used by
// privateTempDir() and by tests with their own folder.
PrivateTempResult ensurePrivateDir(const QString& dir);

// Creates a new file in the private temp folder, O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600. pattern is a
// file name; "XXXXXX" in it is replaced by random characters (retried on a clash), a name without
// it is used as is and fails if the file exists.
ExclusiveTempFile createExclusiveTempFile(const QString& pattern);
ExclusiveTempFile createExclusiveTempFileIn(const QString& dir, const QString& pattern);

// Removes the program's own capture files from `dir` (the private temporary folder when empty):
// desktop grabs "tolvane_<ms>.png", tool inputs "tolvane_tool_input_*", OCR inputs
// "tolvane_ocr_crop_*" and "tolvane_ocr_upload_*", and the plain files of "tolvane-session". Links
// are never followed; a file that cannot be removed is skipped. Safe to call while nothing writes
// them: at start-up and at the end of the program.
void removeCaptureTempFiles(const QString& dir = QString());

}  // namespace common
