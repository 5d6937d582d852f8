#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "common/coded_failure.h"

namespace app::ai {

// A file that cannot be attached as text; `code` is stable, `message` is shown to the user; what()
// is the code alone.
class AiTextAttachmentFailure : public common::CodedFailure {
 public:
  AiTextAttachmentFailure(QString code, QString message)
      : CodedFailure(code.toStdString(), code, std::move(message), nullptr) {}
};

// A text or code file as one block for a chat message: "[文件：name]\n" and the text.
class AiTextAttachment {
 public:
  static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
  static constexpr qsizetype kMaxUnits = 60000;

  // The accepted extensions, lower case, without the dot (the picker's filter lists the same).
  static const QStringList& extensions();
  // Reads on a worker thread. Throws AiTextAttachmentFailure.
  static QCoro::Task<QString> readBlock(QString path);
  // The same, blocking.
  static QString readBlockNow(const QString& path);
};

}  // namespace app::ai
