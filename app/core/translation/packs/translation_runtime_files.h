#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace app {

// The runtime files a translation pack needs besides its artifact.
class TranslationRuntimeFiles {
 public:
  // Alternative file sets (relative paths); a pack is complete when any one is. No sets: nothing to check.
  static std::vector<QStringList> requiredFileSetsFor(const QString& modelId);
  // Every file of `set` is in `folder` itself or, failing that, all in one of its immediate
  // subfolders (listed without following links).
  static bool isSetComplete(const QString& folder, const QStringList& set);
  // Some set of the model id is complete in `folder`; true when the id has no sets.
  static bool isPackComplete(const QString& folder, const QString& modelId);
};

}  // namespace app
