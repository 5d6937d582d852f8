#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// The Markdown of a message as the reply view renders it: line endings unified and every table
// that follows other text set apart by an empty line, so that it parses as a table of its own.
QString separateReplyTables(const QString& content);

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
