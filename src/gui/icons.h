#pragma once
// The pictures of the main window's commands and status messages, drawn by the program itself
// in a 24 × 24 grid at whatever size a button or menu asks, so that they look the same on every
// desktop whether or not it has an icon theme.

#include <QIcon>
#include <QString>

namespace kestrel::gui {

// The picture of a command by its key ("Open", "Collision", "VueX" ...), or of a status-bar
// image by its number in the form "Image34"; a null icon for a key that has no picture.
QIcon command_icon(const QString& key);

// Whether a key has a picture of its own.
bool has_icon(const QString& key);

}  // namespace kestrel::gui
