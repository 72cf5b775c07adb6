/*
 * Shows the # and L variables of the program side by side, each in a two-column grid built by
 * new_grid, with a name column and a right-aligned value column. fill rebuilds a grid from a
 * fixed-size array. refresh runs it for both arrays, on opening and each time the window becomes
 * active.
 */
#include "gui/frm_variable.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "base/number_text.h"
#include "geometry/rounding.h"
#include "gui/grille.h"
#include "gui/qt_text.h"
#include "session/app_state.h"

namespace kestrel::gui {

namespace {

// Column widths in pixels. The grid's minimum width is their sum plus 30.
constexpr int kLargeurNom = 70;
constexpr int kLargeurValeur = 130;

Grille* new_grid(QWidget* parent, const char* name, const QString& entete) {
    auto* g = new Grille(parent);
    g->setObjectName(name);
    g->setCols(2);
    g->setRows(1);
    g->setColWidth(0, kLargeurNom);
    g->setColWidth(1, kLargeurValeur);
    g->setColAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    g->setTextMatrix(0, 1, entete);
    g->setMinimumWidth(kLargeurNom + kLargeurValeur + 30);
    return g;
}

// One row per variable whose value is not 0, in increasing number.
template <std::size_t N>
void fill(Grille& g, const std::array<double, N>& values, const QString& prefixe) {
    // Row 0 holds the header, so the count starts at 1. For values {0, 2.5, 0, -1} there are 3
    // rows: "#1" on row 1 and "#3" on row 2.
    int lines = 1;
    for (double v : values) lines += v != 0.0 ? 1 : 0;
    g.setRows(lines);
    int r = 1;
    for (std::size_t n = 0; n < N; ++n) {
        if (values[n] == 0.0) continue;
        g.setTextMatrix(r, 0, prefixe + QString::number(n));
        g.setTextMatrix(r, 1, variable_value_text(values[n]));
        ++r;
    }
}

}  // namespace

QString variable_value_text(double value) {
    // The value is rounded to 6 decimals before formatting, so 1/3 shows as 0.333333.
    double arrondie = round_decimals(value, 6);
    // Beyond 1e300 the rounding itself overflows: such values are shown as they are.
    if (!std::isfinite(arrondie)) arrondie = value;
    return QString::fromStdString(format_general(arrondie, 15));
}

frmVariable::frmVariable(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("frmVariable");
    setWindowTitle(catalogue_text(app_, 6020));
    setModal(false);
    auto* disposition = new QHBoxLayout(this);
    auto* cadre_diese = new QGroupBox(catalogue_text(app_, 6021), this);
    auto* cadre_l = new QGroupBox(catalogue_text(app_, 6022), this);
    hash_grid_ = new_grid(cadre_diese, "GrilleDiese", catalogue_text(app_, 8666));
    l_grid_ = new_grid(cadre_l, "GrilleL", catalogue_text(app_, 8667));
    (new QVBoxLayout(cadre_diese))->addWidget(hash_grid_);
    (new QVBoxLayout(cadre_l))->addWidget(l_grid_);
    disposition->addWidget(cadre_diese);
    disposition->addWidget(cadre_l);
    resize(sizeHint().width(), 420);
}

void frmVariable::open_window() {
    refresh();
    show();
    raise();
    activateWindow();
}

void frmVariable::refresh() {
    fill(*hash_grid_, app_.variables.hash, QStringLiteral("#"));
    fill(*l_grid_, app_.variables.L, QStringLiteral("L"));
}

void frmVariable::changeEvent(QEvent* event) {
    // Refilling on activation only, not on deactivation, keeps the grids current whenever the user
    // comes back to the window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refresh();
    QDialog::changeEvent(event);
}

}  // namespace kestrel::gui
