#pragma once

#include <QString>

#include "common/expected.h"

namespace common {

struct ExclusiveTempFile {
  int fd = -1;    // open read/write, close-on-exec; the caller closes it
  QString path;
  QString error;
  bool ok() const { return fd >= 0; }
};

// The per-user private folder for locks, sockets and temporary files: $XDG_RUNTIME_DIR/tolvane,
// else "tolvane/runtime" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache). Never a
// shared folder such as /tmp, where another user could take the name first. Created with mode
// 0700 when missing, parents too; refused (code "privateFolderRefused") when it is a symbolic link,
// not a folder, owned by another user, or open to group/others.
Expected<QString> privateRuntimeDir();

// "tmp" inside privateRuntimeDir(), with the same rules.
QString privateTempDir();
Expected<QString> privateTempDirChecked();

// Checks (and creates when missing) `dir` as a private folder with the rules above. Used by
// privateTempDir() and by tests with their own folder.
Expected<QString> ensurePrivateDir(const QString& dir);

// Creates a new file in the private temp folder, O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600. pattern is a
// file name; "XXXXXX" in it is replaced by random characters (retried on a clash), a name without
// it is used as is and fails if the file exists.
ExclusiveTempFile createExclusiveTempFile(const QString& pattern);
ExclusiveTempFile createExclusiveTempFileIn(const QString& dir, const QString& pattern);

// Removes the program's own capture files from `dir` (the private temporary folder when empty):
// desktop grabs "tolvane_<ms>.png", tool inputs "tolvane_tool_input_*", OCR inputs
// "tolvane_ocr_crop_*" and "tolvane_ocr_upload_*", translation crops "tolvane_translation_crop_*",
// the chat's crops "tolvane_ai_crop_*" and reply images "quorvel_reply_*", and the plain files of
// "tolvane-session". Links
// are never followed; a file that cannot be removed is skipped. Safe to call while nothing writes
// them: at start-up and at the end of the program.
void removeCaptureTempFiles(const QString& dir = QString());

}  // namespace common
