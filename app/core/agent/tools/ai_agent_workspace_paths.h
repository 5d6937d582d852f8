#pragma once

#include <QString>
#include <QStringList>

namespace app {

// Where the file tools work without extra approval. Paths are compared in canonical form ("." and
// ".." folded, every existing link followed), so "root/../x" and a link out of a root are outside.
class AiAgentWorkspacePaths {
 public:
  explicit AiAgentWorkspacePaths(QStringList roots) : roots_(std::move(roots)) {}

  // The user's Tolvane documents folder.
  static QString defaultRoot();

  // Trimmed, made absolute against `base` (the workspace, never the program's working folder),
  // trailing slashes removed. Throws std::invalid_argument "路径不能为空" for a blank path.
  static QString normalize(const QString& path, const QString& base = defaultRoot());
  // normalize against the first root, the workspace the model is told of.
  QString resolve(const QString& path) const { return normalize(path, roots_.isEmpty() ? defaultRoot() : roots_.front()); }
  // The path with every existing component resolved through its links; empty when a dangling link
  // is in the way (its target cannot be judged).
  static QString canonical(const QString& absolutePath);

  bool contains(const QString& absolutePath) const;
  const QStringList& roots() const { return roots_; }

 private:
  QStringList roots_;
};

}  // namespace app
