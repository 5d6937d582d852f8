#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_ocr_service.h"
#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/agent/tools/ai_agent_translation_service.h"

namespace app {

// OCR that the user watches: the image opens in an OCR tab and the tab's result comes back.
class AiAgentVisualOcrService {
 public:
  virtual ~AiAgentVisualOcrService() = default;
  virtual QCoro::Task<AiAgentWindowAnswer> recognize(QString imagePath, QString pipelineId, QString requestId) = 0;
};

// Translation that the user watches in a translation tab; the image, when given, stays beside it.
class AiAgentVisualTranslationService {
 public:
  virtual ~AiAgentVisualTranslationService() = default;
  virtual QCoro::Task<AiAgentWindowAnswer> translate(QString text, std::optional<QString> imagePath, QString source,
                                                      QString target, std::optional<QString> modelId,
                                                      std::optional<QString> profile, QString requestId) = 0;
};

// ocr.recognize over the plain service.
class AiAgentOcrTools {
 public:
  explicit AiAgentOcrTools(std::shared_ptr<AiAgentOcrService> service) : service_(std::move(service)) {}
  static AiAgentToolDefinition definition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentOcrService> service_;
};

// ocr.recognize in an OCR tab.
class AiAgentVisualOcrTools {
 public:
  explicit AiAgentVisualOcrTools(std::shared_ptr<AiAgentVisualOcrService> service) : service_(std::move(service)) {}
  static AiAgentToolDefinition definition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentVisualOcrService> service_;
};

// translation.translate over the plain service.
class AiAgentTranslationTools {
 public:
  explicit AiAgentTranslationTools(std::shared_ptr<AiAgentTranslationService> service) : service_(std::move(service)) {}
  static AiAgentToolDefinition definition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentTranslationService> service_;
};

// translation.translate in a translation tab.
class AiAgentVisualTranslationTools {
 public:
  explicit AiAgentVisualTranslationTools(std::shared_ptr<AiAgentVisualTranslationService> service)
      : service_(std::move(service)) {}
  static AiAgentToolDefinition definition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentVisualTranslationService> service_;
};

// True for a language that asks for detection: "auto" in any case, "自动检测" or "自动" (trimmed).
bool isAutomaticLanguage(const QString& language);

}  // namespace app
