#pragma once

#include <QFuture>
#include <QMetaType>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/cloud_model_descriptor.h"
#include "app/core/ai/settings/ai_model.h"

class QVBoxLayout;

Q_DECLARE_METATYPE(app::AiModel)

namespace app {

class AiChipSelector;
class AiTextInput;
class AppDialog;
class AppDialogErrorBanner;

// Adds one model to, or edits one model of, a provider draft. A typed id that names one of the
// preset's built-in models offers only what that model does not block; switching on OCR, image
// input or tool calling asks first.
class AiModelDialog : public QWidget {
  Q_OBJECT

 public:
  AiModelDialog(std::optional<AiModel> model, std::vector<CloudModelDescriptor> knownModels, QWidget* parent = nullptr);

  // Completes with the new model, or none for a cancel.
  static QFuture<std::optional<AiModel>> show(QWidget* context, std::optional<AiModel> model,
                                              std::vector<CloudModelDescriptor> knownModels);
  static AppDialog* inFrame(AiModelDialog* body);

  const CloudCapabilities& applications() const { return applications_; }
  const AiModelCapabilities& aiCapabilities() const { return aiCapabilities_; }
  const QString& error() const { return error_; }
  AiTextInput* idInput() const { return id_; }
  AiTextInput* nameInput() const { return name_; }
  AiTextInput* contextInput() const { return context_; }
  AiTextInput* outputInput() const { return output_; }
  AiChipSelector* applicationChips() const { return applicationChips_; }
  AiChipSelector* inputChips() const { return inputChips_; }  // nullptr while AI chat is off

  QCoro::Task<void> setApplication(CloudCapability option, bool selected);
  QCoro::Task<void> setAiCapability(AiModelCapability capability, bool selected);
  // Closes with the model, or shows the first failing check.
  void save();

 private:
  const CloudModelDescriptor* knownModel() const;
  CloudCapabilities supportedApplications() const;
  AiModelCapabilities supportedAiCapabilities() const;
  void sanitizeSelections();
  QCoro::Task<bool> confirmRisk(QString label);
  void rebuildChips();

  bool isNew_;
  std::vector<CloudModelDescriptor> known_;
  bool enabled_ = true;
  CloudCapabilities applications_;
  AiModelCapabilities aiCapabilities_;
  QString error_;
  AiTextInput* id_;
  AiTextInput* name_;
  AiTextInput* context_;
  AiTextInput* output_;
  QVBoxLayout* chipsColumn_;
  AiChipSelector* applicationChips_ = nullptr;
  AiChipSelector* inputChips_ = nullptr;
  AppDialogErrorBanner* banner_;
};

}  // namespace app
