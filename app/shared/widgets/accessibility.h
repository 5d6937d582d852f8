#pragma once

#include <QWidget>

#include <optional>

namespace app {

// Makes screen readers see a painted widget as a button (with a toggled state when given) whose
// label is its accessible name.
void markAccessibleButton(QWidget* widget, std::optional<bool> toggled = std::nullopt);
void setAccessibleToggled(QWidget* widget, bool toggled);
// Marks a painted widget as an image or a status text with its accessible name as label.
void markAccessibleImage(QWidget* widget);

}  // namespace app
