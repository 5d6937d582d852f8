#include "app/core/translation/opencc/open_cc_library.h"

#include <algorithm>
#include <exception>

#include <Exception.hpp>
#include <SimpleConverter.hpp>

#include "common/log.h"

namespace app {

OpenCcLibrary::OpenCcLibrary() = default;
OpenCcLibrary::~OpenCcLibrary() = default;

std::optional<std::string> OpenCcLibrary::convert(const QString& configuration, const std::string& utf8Text) {
  const std::shared_ptr<const opencc::SimpleConverter> converter = converterFor(configuration);
  if (!converter) return std::nullopt;
  return converter->Convert(utf8Text);
}

std::vector<std::string> OpenCcLibrary::piecesAtLineBreaks(std::string_view text, std::size_t count) {
  std::vector<std::string> pieces;
  const std::size_t target = text.size() / std::max<std::size_t>(count, 1) + 1;
  while (!text.empty()) {
    std::size_t end = text.size();
    if (pieces.size() + 1 < count && text.size() > target) {
      const std::size_t lineBreak = text.find('\n', target - 1);
      if (lineBreak != std::string_view::npos) end = lineBreak + 1;
    }
    pieces.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return pieces;
}

std::shared_ptr<const opencc::SimpleConverter> OpenCcLibrary::converterFor(const QString& configuration) {
  // Held while loading, so two first conversions load a configuration once.
  const std::lock_guard lock(mutex_);
  if (const auto found = loaded_.find(configuration); found != loaded_.end()) return found->second;
  if (unreadable_.contains(configuration)) return nullptr;
  QString failure;
  try {
    auto converter = std::make_shared<const opencc::SimpleConverter>(configuration.toStdString());
    loaded_.emplace(configuration, converter);
    return converter;
  } catch (const opencc::Exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (const std::exception& e) {  // the JSON and dictionary readers inside the library
    failure = QString::fromUtf8(e.what());
  }
  common::debugLog("translation",
                   QStringLiteral("libopencc cannot read %1, its program converts instead: %2").arg(configuration, failure));
  unreadable_.insert(configuration);
  return nullptr;
}

}  // namespace app
