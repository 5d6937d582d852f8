#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace opencc {
class SimpleConverter;
}

namespace app {

// libopencc in this process: each configuration is loaded once, with its dictionaries, and then
// converts any number of texts, from any thread. A configuration the library cannot read stays
// unreadable for the life of the object.
class OpenCcLibrary {
 public:
  OpenCcLibrary();
  ~OpenCcLibrary();
  OpenCcLibrary(const OpenCcLibrary&) = delete;
  OpenCcLibrary& operator=(const OpenCcLibrary&) = delete;

  // The converted UTF-8 text, or none when the library cannot read the configuration or a
  // dictionary it names. Blocking: the first use of a configuration loads it.
  std::optional<std::string> convert(const QString& configuration, const std::string& utf8Text);

  // `text` cut after line breaks into at most `count` consecutive pieces of about equal size (a
  // text without one stays whole). Converted one by one, they give the text's own conversion: no
  // dictionary entry holds a line break, so none spans two pieces.
  static std::vector<std::string> piecesAtLineBreaks(std::string_view text, std::size_t count);

 private:
  std::shared_ptr<const opencc::SimpleConverter> converterFor(const QString& configuration);

  std::mutex mutex_;
  std::map<QString, std::shared_ptr<const opencc::SimpleConverter>> loaded_;
  std::set<QString> unreadable_;
};

}  // namespace app
