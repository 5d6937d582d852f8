#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// A group of files the dialog offers, e.g. {"Images", {"png", "jpg"}}.
struct FileTypeFilter {
  QString label;
  QStringList extensions;  // without the dot; empty = every file
};

enum class FileDialogKind { OpenFile, OpenFiles, SaveFile, ChooseFolder };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::OpenFile;
  QString title;
  QString initialDirectory;
  QString suggestedName;  // save only
  QList<FileTypeFilter> filters;
  QString acceptLabel;  // the confirm button's text; empty: the dialog's own
};

// File and folder choosers on QFileDialog, opened window-modal over the engine's window and
// answered through a future; the caller's event loop keeps running while the dialog is up.
// A cancelled dialog gives an empty list. The dialogs speak Chinese: the first selector installs
// Qt's own Chinese translations for the program (Debian's qt6-translations-l10n) when they exist.
class FileSelector : public QObject {
  Q_OBJECT

 public:
  explicit FileSelector(QWidget* view, QObject* parent = nullptr);

  QFuture<QStringList> select(const FileDialogRequest& request);

  // Tests answer requests here instead of showing a dialog.
  using Answerer = std::function<QStringList(const FileDialogRequest&)>;
  void setAnswererForTesting(Answerer answerer) { answerer_ = std::move(answerer); }

  static QStringList nameFilters(const QList<FileTypeFilter>& filters);

 private:
  QPointer<QWidget> parentWindow_;
  Answerer answerer_;
};

}  // namespace platform
