#pragma once

#include <QPushButton>

namespace app {

// The round "×" shown on a selected sticky note, hidden until placed; the caller connects its click.
QPushButton* createStickyDeleteButton(QWidget* parent);

}  // namespace app
