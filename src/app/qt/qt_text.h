#pragma once
// Small bridges between the core's data and Qt: catalogue texts as QString, packed colours as
// QColor, paths as QString and back.

#include <QColor>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/catalogue.h"

namespace kestrel::gui {

// The catalogue text of a number in the language in force.
inline QString texte_catalogue(const AppState& app, int numero) {
    return QString::fromStdString(MyLoadResString(app, numero));
}

// A colour packed 0x00BBGGRR.
inline QColor couleur_qt(std::int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

inline QString chemin_qt(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
inline std::filesystem::path chemin_std(const QString& s) { return std::filesystem::path(s.toStdString()); }

}  // namespace kestrel::gui
