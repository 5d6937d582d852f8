#pragma once

#include <QByteArrayView>
#include <QString>

namespace app {

// Creates `path` exclusively (never through a link, with `mode` less the umask), writes the bytes and flushes them
// to disk. Throws FileSystemError, after removing what it created, when any step fails.
void writeNewFileFlushed(const QString& path, QByteArrayView bytes, int mode = 0600);
// The same on an already created file descriptor, which is closed in every case.
void writeDescriptorFlushed(int fd, const QString& path, QByteArrayView bytes);

}  // namespace app
