#include "app/core/foundation/storage/input_file_rule.h"

#include <algorithm>

#include <QFileInfo>

namespace app {

namespace {

bool insideFolder(const QString& canonicalFile, const QString& folder) {
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

}  // namespace

InputFileRefused::InputFileRefused(const QString& path)
    : CodedFailure(TextOnly{}, QStringLiteral("INPUT_FILE_REFUSED"),
                   ("input is not in a capture folder, the history root or a file the user chose: " + path).toStdString()),
      path_(path) {}

InputFileRule::InputFileRule(Folders folders) : folders_(std::move(folders)) {}

InputFileRule::InputFileRule(std::vector<QString> folders)
    : folders_([folders = std::move(folders)] { return folders; }) {}

void InputFileRule::allowChosenFile(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (!canonical.isEmpty() && std::find(chosenFiles_.begin(), chosenFiles_.end(), canonical) == chosenFiles_.end())
    chosenFiles_.push_back(canonical);
}

std::optional<QString> InputFileRule::vet(const QString& path, const std::vector<QString>& moreFolders) const {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty()) return std::nullopt;
  if (std::find(chosenFiles_.begin(), chosenFiles_.end(), canonical) != chosenFiles_.end()) return canonical;
  const auto inside = [&](const QString& folder) { return insideFolder(canonical, folder); };
  if (std::any_of(moreFolders.begin(), moreFolders.end(), inside)) return canonical;
  if (folders_) {
    const std::vector<QString> folders = folders_();
    if (std::any_of(folders.begin(), folders.end(), inside)) return canonical;
  }
  throw InputFileRefused(path);
}

}  // namespace app
