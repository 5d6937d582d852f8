#pragma once

#include <QByteArrayView>
#include <QString>

#include "common/expected.h"

namespace common {

// What becomes of the mode of a file being replaced.
enum class ExistingFileMode {
  keep,     // the replaced file keeps its mode
  replace,  // it takes the given mode too, so a private file stays private whatever it had before
};

// Writes bytes to a new temporary file in the same folder as path (so the rename stays on one file
// system), fsyncs it, renames it over path and fsyncs the folder. Readers see either the old or the
// new content, never a mix. The temporary file is removed on failure. The folder must exist.
// New files get `mode` (umask applied); see ExistingFileMode for a replaced one. A symbolic link at
// path is replaced by the file, never written through. The error (code "fileWriteFailed") says what
// failed, where, and the system's reason; its details hold the path.
Expected<void> writeFileAtomically(const QString& path, QByteArrayView bytes, int mode = 0644,
                                   ExistingFileMode existing = ExistingFileMode::keep);

}  // namespace common
