#include "gui/menu_mnemonics.h"

#include <QSet>
#include <vector>

namespace kestrel::gui {
namespace {

// The position of the mnemonic's "&" in a title, -1 when it has none.
qsizetype mnemonic_at(const QString& t) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '&') continue;
        if (t[i + 1] != '&') return i;
        ++i;  // "&&"
    }
    return -1;
}

}  // namespace

QStringList with_mnemonics(const QStringList& titles) {
    QStringList out = titles;
    QSet<QChar> taken;
    std::vector<bool> done(static_cast<std::size_t>(titles.size()), false);
    // Titles that carry their own letter first, then first letters in order, then any free letter:
    // "Pièce" keeps P before "Parcours" looks for one.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const qsizetype at = mnemonic_at(titles[i]);
        if (at < 0) continue;
        taken.insert(titles[i][at + 1].toCaseFolded());
        done[static_cast<std::size_t>(i)] = true;
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (done[static_cast<std::size_t>(i)]) continue;
            const QString& t = titles[i];
            for (qsizetype k = 0; k < t.size(); ++k) {
                const QChar c = t[k];
                if (!c.isLetterOrNumber() || c == '&') continue;
                if (!taken.contains(c.toCaseFolded())) {
                    taken.insert(c.toCaseFolded());
                    out[i] = QString(t).insert(k, '&');
                    done[static_cast<std::size_t>(i)] = true;
                    break;
                }
                if (pass == 0) break;  // the first pass tries the first letter only
            }
        }
    }
    return out;
}

}  // namespace kestrel::gui
