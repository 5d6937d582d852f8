#pragma once

#include <QFuture>
#include <QWidget>

#include <optional>

namespace app {

class AppDialog;
class TranslationModelSpec;

// The capability sheet of one local translation model: its languages as badges in three columns,
// then its description, scenario and parameters.
class TranslationCapabilitiesView : public QWidget {
  Q_OBJECT
 public:
  explicit TranslationCapabilitiesView(const TranslationModelSpec& spec, QWidget* parent = nullptr);
  // The badge texts in the order shown ("英语  en").
  const QStringList& badges() const { return badges_; }
  // Framed with the model's title, a close button and a divider; 380 wide, at most 600 high.
  static AppDialog* inDialog(TranslationCapabilitiesView* view, const TranslationModelSpec& spec);

 protected:
  bool event(QEvent* event) override;

 private:
  QStringList badges_;
};

// Opens the sheet modally over the window of `context`; completes when it closes.
QFuture<std::optional<bool>> showTranslationCapabilitiesDialog(QWidget* context, const TranslationModelSpec& spec);

}  // namespace app
