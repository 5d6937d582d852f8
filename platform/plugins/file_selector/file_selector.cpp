#include "platform/plugins/file_selector/file_selector.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QPromise>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace platform {

namespace {

// Qt's translations are the program's, shared by every engine: installed once, owned by the
// application object.
void installQtTranslations() {
  static const bool installed = [] {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete translator;
      return false;
    }
    return QCoreApplication::installTranslator(translator);
  }();
  (void)installed;
}

}  // namespace

FileSelector::FileSelector(QWidget* view, QObject* parent)
    : QObject(parent), parentWindow_(view ? view->window() : nullptr) {
  if (QCoreApplication::instance()) installQtTranslations();
}

QStringList FileSelector::nameFilters(const QList<FileTypeFilter>& filters) {
  QStringList result;
  for (const FileTypeFilter& filter : filters) {
    QStringList patterns;
    for (const QString& extension : filter.extensions) patterns.append(QStringLiteral("*.") + extension);
    if (patterns.isEmpty()) patterns.append(QStringLiteral("*"));
    result.append(QStringLiteral("%1 (%2)").arg(filter.label, patterns.join(QLatin1Char(' '))));
  }
  return result;
}

QFuture<QStringList> FileSelector::select(const FileDialogRequest& request) {
  if (answerer_) return QtFuture::makeReadyFuture(answerer_(request));

  auto* dialog = new QFileDialog(parentWindow_, request.title, request.initialDirectory);
  dialog->setWindowModality(parentWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
  switch (request.kind) {
    case FileDialogKind::OpenFile:
      dialog->setFileMode(QFileDialog::ExistingFile);
      break;
    case FileDialogKind::OpenFiles:
      dialog->setFileMode(QFileDialog::ExistingFiles);
      break;
    case FileDialogKind::SaveFile:
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setFileMode(QFileDialog::AnyFile);
      if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
      break;
    case FileDialogKind::ChooseFolder:
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  if (!request.filters.isEmpty() && request.kind != FileDialogKind::ChooseFolder) {
    dialog->setNameFilters(nameFilters(request.filters));
  }
  if (!request.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);

  auto promise = std::make_shared<QPromise<QStringList>>();
  promise->start();
  // finished() comes once, for accept and reject alike.
  connect(dialog, &QFileDialog::finished, dialog, [promise, dialog](int result) {
    promise->addResult(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    promise->finish();
    dialog->deleteLater();
  });
  dialog->open();
  return promise->future();
}

}  // namespace platform
