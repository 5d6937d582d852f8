#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

// The page element a click or typing goes to, as the page script looks it up: by the agent id
// inspect gave it, else by a CSS selector, else by its place among the interactive elements.
struct AiAgentBrowserTarget {
  std::optional<QString> agentId;
  std::optional<QString> selector;
  std::optional<std::int64_t> index;
};

// One of the first 200 interactive elements; a secret field's value stays in the page.
struct AiAgentBrowserElement {
  QString agentId;
  QString tag;
  std::optional<QString> type;
  QString text;
  std::optional<QString> ariaLabel;
  std::optional<QString> name;
  std::optional<QString> placeholder;
  std::optional<QString> value;
};

struct AiAgentBrowserPageState {
  QString url;
  QString title;
  QString text;  // the body's text, cut at 8000 code units
  std::vector<AiAgentBrowserElement> elements;
  // Names of the page's secret fields, for the service's later inspections; never shown.
  QStringList secretFieldNames;
};

// What the browser answered to a navigation, and how it was completed.
struct AiAgentBrowserNavigation {
  std::optional<QString> frameId;
  std::optional<QString> loaderId;
  std::optional<QString> errorText;
  std::optional<bool> isDownload;
  // The aborted navigation that still reached the address's host.
  std::optional<QString> navigationWarning;
  bool usedLocationFallback = false;  // reached by assigning location.href
};

// A click or typing: done, or no element matched the target.
struct AiAgentBrowserElementAction {
  bool found = false;
  QString action;  // "click" or "type"
};

struct AiAgentBrowserScrollPosition {
  double x = 0;
  double y = 0;
  double height = 0;
  double viewportHeight = 0;
};

// A PNG file of the page.
struct AiAgentBrowserCapture {
  QString path;
  int width = 0;
  int height = 0;
  bool fullPage = false;
};

}  // namespace app
