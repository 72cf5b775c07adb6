#pragma once
// Small bridges between the core's data and Qt: catalogue texts as QString, packed colours as
// QColor, paths as QString and back.

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/catalogue.h"
#include "session/app_state.h"

namespace kestrel::gui {

// The catalogue text of a number in the language in force.
inline QString catalogue_text(const AppState& app, int number) {
    return QString::fromStdString(MyLoadResString(app, number));
}

// A colour packed 0x00BBGGRR.
inline QColor qt_colour(std::int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// A file-dialog filter from a catalogue mask "Texte (*.a)|*.a|Texte (*.b)|*.b": the texts, one a line.
inline QString qt_filter(const QString& masque) {
    const QStringList parties = masque.split('|');
    QStringList filtres;
    for (int i = 0; i + 1 < parties.size(); i += 2) {
        QString text = parties[i].trimmed();
        if (text.isEmpty()) continue;
        if (!text.contains('(')) text += " (" + parties[i + 1].trimmed() + ")";
        filtres << text;
    }
    return filtres.join(";;");
}

inline QString qt_path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
inline std::filesystem::path std_path(const QString& s) { return std::filesystem::path(s.toStdString()); }

}  // namespace kestrel::gui
