#pragma once

#include <sys/stat.h>

#include <QFile>
#include <QString>

namespace common::testing {

// The permission bits of a path itself (a link is not followed); 0 where it does not exist.
inline mode_t modeOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

}  // namespace common::testing
