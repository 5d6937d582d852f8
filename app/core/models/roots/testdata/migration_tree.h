#pragma once

// Small helpers for tests of the models-root move: write and read files, list a tree with the
// content of every file, and expect a migration failure.
#include <map>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "app/core/models/roots/model_root_migration_journal.h"

namespace app::testing {

inline void put(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

inline QByteArray read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file and folder below root (links not followed) with its content; folders map to "/".
inline std::map<QString, QByteArray> tree(const QString& root) {
  std::map<QString, QByteArray> items;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    const QString relative = QDir(root).relativeFilePath(info.filePath());
    items[relative] = info.isSymLink() ? QByteArray("->link") : info.isDir() ? QByteArray("/") : read(info.filePath());
  }
  return items;
}

// Files only, as tree() lists them.
inline std::map<QString, QByteArray> files(const QString& root) {
  auto items = tree(root);
  std::erase_if(items, [](const auto& item) { return item.second == "/"; });
  return items;
}

// The failure name of a thrown ModelRootMigrationException, "none" when the call succeeds, or
// "other: <text>" for any other error.
template <class Call>
std::string failureOf(Call&& call) {
  try {
    call();
  } catch (const ModelRootMigrationException& e) {
    return failureName(e.failure()).toStdString();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "none";
}

template <class Call>
std::optional<QString> failurePathOf(Call&& call) {
  try {
    call();
  } catch (const ModelRootMigrationException& e) {
    return e.path();
  }
  return std::nullopt;
}

}  // namespace app::testing
