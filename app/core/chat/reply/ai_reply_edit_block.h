#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace app {

// The text cut into lines that keep their endings (CR LF, CR or LF); a last line without an
// ending is kept, empty ones are not.
QStringList linesWithEndings(const QString& text);

// The trailing run of line breaks (each possibly followed by spaces or tabs) of `text`.
QString trailingLineBreaks(const QString& text);
// `replacement` carrying the trailing line breaks of `replaced`, when that has any.
QString withOriginalEnding(const QString& replaced, const QString& replacement);

// One block of a reply being edited: its text exactly as it stood, blank lines after it included.
struct AiReplyEditBlock {
  QString markdown;

  // Split at CR LF, CR or LF; a trailing ending gives a final empty line.
  QStringList lines() const;
  bool isTable() const;
  // Header cells first, then each non-blank data line; the separator line is skipped.
  std::vector<QStringList> rows() const;
  // Rewrites one cell of a pipe table; row 0 is the header. Missing cells are padded.
  void updateCell(int row, int column, const QString& value);

  static QStringList splitCells(const QString& line);
  static bool isSeparator(const QString& line);
};

}  // namespace app
