#pragma once

#include <QByteArrayView>
#include <QString>

namespace common {

struct AtomicWriteResult {
  bool ok = false;
  QString error;  // empty when ok; otherwise what failed, where, and the system's reason
};

// Writes bytes to a new temporary file in the same folder as path (so the rename stays on one file
// system), fsyncs it, renames it over path and fsyncs the folder. Readers see either the old or the
// new content, never a mix. The temporary file is removed on failure. The folder must exist.
// New files get `newFileMode` (umask applied); an existing file keeps its mode. A symbolic link at
// path is replaced by the file, never written through.
AtomicWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes, int newFileMode = 0644);

}  // namespace common
