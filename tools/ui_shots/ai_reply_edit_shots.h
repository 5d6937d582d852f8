#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The reply edit dialog over a reply with a table and an image, in both looks: at rest with a
// ticked table, a cell being edited, a note and an instruction, and its send preview.
void aiReplyEditShots(const std::function<void(QWidget* window, const QString& name)>& save);

}  // namespace app
