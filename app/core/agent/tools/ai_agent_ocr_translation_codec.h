#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_ocr_translation_tools.h"
#include "common/json.h"

namespace app {

// The OCR and translation services over the functions of the window that supplies them; the main
// window's reply maps are read here, the visual ones come read from the tab's result.
class AiAgentOcrServiceAdapter final : public AiAgentOcrService {
 public:
  using Recognize = std::function<QCoro::Task<common::Json>(QString, QString, QString)>;
  explicit AiAgentOcrServiceAdapter(Recognize recognize) : recognize_(std::move(recognize)) {}
  QCoro::Task<AiAgentWindowAnswer> recognize(QString imagePath, QString pipelineId, QString requestId) override;

 private:
  Recognize recognize_;
};

class AiAgentVisualOcrServiceAdapter final : public AiAgentVisualOcrService {
 public:
  using Recognize = std::function<QCoro::Task<AiAgentWindowAnswer>(QString, QString, QString)>;
  explicit AiAgentVisualOcrServiceAdapter(Recognize recognize) : recognize_(std::move(recognize)) {}
  QCoro::Task<AiAgentWindowAnswer> recognize(QString imagePath, QString pipelineId, QString requestId) override;

 private:
  Recognize recognize_;
};

class AiAgentTranslationServiceAdapter final : public AiAgentTranslationService {
 public:
  using Translate = std::function<QCoro::Task<common::Json>(QString, QString, QString, std::optional<QString>,
                                                            std::optional<QString>, QString)>;
  explicit AiAgentTranslationServiceAdapter(Translate translate) : translate_(std::move(translate)) {}
  QCoro::Task<AiAgentWindowAnswer> translate(QString text, QString source, QString target, std::optional<QString> modelId,
                                              std::optional<QString> profile, QString requestId) override;

 private:
  Translate translate_;
};

class AiAgentVisualTranslationServiceAdapter final : public AiAgentVisualTranslationService {
 public:
  using Translate = std::function<QCoro::Task<AiAgentWindowAnswer>(QString, std::optional<QString>, QString, QString,
                                                                   std::optional<QString>, std::optional<QString>, QString)>;
  explicit AiAgentVisualTranslationServiceAdapter(Translate translate) : translate_(std::move(translate)) {}
  QCoro::Task<AiAgentWindowAnswer> translate(QString text, std::optional<QString> imagePath, QString source, QString target,
                                              std::optional<QString> modelId, std::optional<QString> profile,
                                              QString requestId) override;

 private:
  Translate translate_;
};

// ocr.recognize's arguments.
struct AiAgentOcrArguments {
  QString imagePath;
  QString pipelineId;  // "default" when not given
};

// translation.translate's arguments; the image only in a translation tab.
struct AiAgentTranslationArguments {
  QString text;
  std::optional<QString> imagePath;
  QString source;  // "auto" when not given
  QString target;
  std::optional<QString> modelId;
  std::optional<QString> profile;
};

// The arguments read, or an AiAgentToolFailure "invalidArguments" with the text the model is told.
AiAgentOcrArguments decodeOcrArguments(const common::Json& arguments);
AiAgentTranslationArguments decodeTranslationArguments(const common::Json& arguments, bool visual);

// The service's answer as the result: its keys at the top of data, the request's entries over them
// and the whole answer again under "response". An answer that is no map is a failure.
AiAgentToolResult ocrResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, AiAgentWindowAnswer answer,
                            const AiAgentOcrArguments& arguments, const QString& requestId, bool visual);
AiAgentToolResult translationResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, AiAgentWindowAnswer answer,
                                    const AiAgentTranslationArguments& arguments, const QString& requestId, bool visual);

}  // namespace app
