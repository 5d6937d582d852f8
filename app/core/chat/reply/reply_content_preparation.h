#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// The Markdown of a message as the reply view renders it: line endings unified and every table
// that follows other text set apart by an empty line, so that it parses as a table of its own.
QString separateReplyTables(const QString& content);

// separateReplyTables for a growing message: the lines whose outcome later text can no longer
// change are kept, and only the lines after them are read again. Text that does not extend the
// kept lines is prepared afresh.
class ReplyTablePreparer {
 public:
  QString prepare(const QString& content);
  void reset();
  // The characters of the message whose lines are kept.
  qsizetype settledLength() const { return settledContent_.size(); }

 private:
  // Where the reading stands after a line.
  struct Scan {
    QChar fenceMark;
    qsizetype fenceRun = 0;  // 0: no fence open
    bool afterText = false;  // the line held text
  };
  // Writes the line and its break, after an empty line when it starts a table right after text.
  static void write(const QString& line, const QString* next, Scan& scan, QString& out);

  QString settledContent_;
  QString settledPrepared_;  // each kept line with its break
  bool verbatim_ = true;     // the kept lines were written as they stand
  Scan scan_;
};

// The largest table of a message: body rows and header cells, over top-level tables and those in
// block quotes and list items.
struct ReplyTableMeasure {
  int maxRows = 0;
  int maxColumns = 0;
  bool operator==(const ReplyTableMeasure&) const = default;
};
ReplyTableMeasure measureReplyTables(const QString& preparedContent);

// How the tables of a message are laid out at the width offered (none: unbounded).
struct ReplyTableLayout {
  bool compact = false;
  int horizontalInset = 12;
  int verticalInset = 9;
  bool striped = false;  // every second body row on the stripe colour
  bool operator==(const ReplyTableLayout&) const = default;
};
ReplyTableLayout replyTableLayout(const ReplyTableMeasure& measure, std::optional<double> maxWidth);

// The web address a tapped link opens in the browser; none for other schemes, no host, or text
// that is not an address.
std::optional<QUrl> browsableReplyLink(const QString& target);

}  // namespace app
