#pragma once

#include <QWidget>

#include "app/shared/widgets/model_picker/unified_model_card_data.h"

namespace app {

class AppDialog;

// The capability sheet of one card.
class ModelPickerDetailsDialog : public QWidget {
  Q_OBJECT
 public:
  explicit ModelPickerDetailsDialog(const UnifiedModelCardData& card, QWidget* parent = nullptr);
  // Framed with title "能力详情" and a close button, as wide as the screen allows.
  static AppDialog* inDialog(ModelPickerDetailsDialog* details, double screenWidth);

 protected:
  bool event(QEvent* event) override;
};

void showModelPickerDetails(QWidget* context, const UnifiedModelCardData& card);

}  // namespace app
