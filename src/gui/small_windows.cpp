/*
 * Builds three small windows over the shared AppState: the about box, the point information window
 * and the HTML report viewer. The first two keep a reference to the AppState and take every
 * caption from its catalogue in apply_translations, which each constructor calls once and which
 * can run again to relabel them. The point window shows numbers only when refresh is called. The
 * viewer keeps the last page it accepted, and its button is enabled only once show_page has
 * succeeded.
 */
#include "gui/small_windows.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "gui/qt_text.h"
#include "session/app_state.h"

namespace kestrel::gui {

QString version_text() {
    // Joins the three version macros with dots: major 1, minor 0 and patch 0 give "1.0.0".
    return QString("%1.%2.%3").arg(KESTREL_VERSION_MAJOR).arg(KESTREL_VERSION_MINOR).arg(KESTREL_VERSION_PATCH);
}

// --- About box ------------------------------------------------------------------------------------

frmAbout::frmAbout(const AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("frmAbout");
    title_ = new QLabel(this);
    title_->setObjectName("lblTitle");
    QFont f = title_->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title_->setFont(f);
    version_ = new QLabel(this);
    version_->setObjectName("lblVersion");
    language_ = new QLabel(this);
    language_->setObjectName("lblLangue");
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* d = new QVBoxLayout(this);
    d->addWidget(title_);
    d->addWidget(version_);
    d->addWidget(language_);
    d->addStretch(1);
    d->addWidget(boutons);
    apply_translations();
}

void frmAbout::apply_translations() {
    // Texts are set here and not in the constructor, so a change of catalogue needs only this call
    // again; the title joins catalogue entries 3 and 2 with a space.
    setWindowTitle(catalogue_text(app_, 3) + ' ' + catalogue_text(app_, 2));
    title_->setText(catalogue_text(app_, 2));
    version_->setText(catalogue_text(app_, 4) + ' ' + version_text());
    language_->setText(catalogue_text(app_, 1));
}

// --- Point information ----------------------------------------------------------------------------

FormInfo::FormInfo(const AppState& app, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), app_(app) {
    setObjectName("FormInfo");
    frame_ = new QGroupBox(this);
    auto* g = new QGridLayout(frame_);
    const char* const axes[] = {"X", "Y", "Z"};
    const char* const lines[] = {"I", "J", "K"};
    const char* const colonnes[] = {"Vx", "Vy", "Vz"};
    for (int i = 0; i < 12; ++i) {
        boxes_[i] = new QLineEdit(QStringLiteral("0"), frame_);
        boxes_[i]->setReadOnly(true);
        boxes_[i]->setObjectName(QString("Text_Info%1").arg(i));
    }
    // X, Y, Z on the first row, then the grid under its column headings.
    for (int k = 0; k < 3; ++k) {
        g->addWidget(new QLabel(axes[k], frame_), 0, 1 + 2 * k);
        g->addWidget(boxes_[k], 0, 2 + 2 * k);
        g->addWidget(new QLabel(colonnes[k], frame_), 1, 2 + 2 * k);
    }
    // Grid box 3 + 3·r + c sits at row 2 + r, column 2 + 2·c, under the heading placed in row 1 of
    // that column: box 7 (r 1, c 1) lands at row 3, column 4, beneath Vy.
    for (int r = 0; r < 3; ++r) {
        g->addWidget(new QLabel(lines[r], frame_), 2 + r, 0);
        for (int c = 0; c < 3; ++c) g->addWidget(boxes_[3 + 3 * r + c], 2 + r, 2 + 2 * c);
    }
    auto* d = new QVBoxLayout(this);
    d->addWidget(frame_);
    apply_translations();
}

void FormInfo::apply_translations() {
    setWindowTitle(catalogue_text(app_, 6030));
    frame_->setTitle(catalogue_text(app_, 6031));
}

void FormInfo::refresh() {
    const KinematicsState& c = app_.kinematics;
    // Each vector fills three consecutive boxes: the point goes to boxes 0..2, then the three
    // directions go to rows I, J and K in that order.
    const Vecteur3D values[4] = {c.Point_Pilote, c.direction_x, c.direction_y, c.Axe_Outil};
    const auto text = [](double v) {
        // Rounds to three decimals, and the comparison turns a negative zero into plain 0: -0.0004
        // rounds to -0 and shows "0". Format 'g' with 12 digits drops trailing zeros, so 1.23456
        // shows "1.235".
        const double r = std::round(v * 1000.0) / 1000.0;
        return QString::number(r == 0.0 ? 0.0 : r, 'g', 12);
    };
    for (int k = 0; k < 4; ++k) {
        boxes_[3 * k + 0]->setText(text(values[k].X));
        boxes_[3 * k + 1]->setText(text(values[k].Y));
        boxes_[3 * k + 2]->setText(text(values[k].Z));
    }
}

// --- XML viewer -----------------------------------------------------------------------------------

XmlViewer::XmlViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("ParseBrowser");
    setWindowTitle(QStringLiteral("XML Visu"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("WebBrowser");
    browser_->setOpenExternalLinks(true);
    open_button_ = new QPushButton(QStringLiteral("Ouvrir dans le navigateur"), this);
    open_button_->setObjectName("OuvrirNavigateur");
    open_button_->setEnabled(false);
    // The button is enabled only after a successful show_page, so page_ names a file that was
    // readable when shown. If no program opens it, the warning shows the set_texts message and the
    // path.
    connect(open_button_, &QPushButton::clicked, this, [this] {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(qt_path(page_)))) return;
        QMessageBox::warning(this, windowTitle(), no_browser_ + '\n' + qt_path(page_));
    });
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->addWidget(browser_, 1);
    d->addWidget(open_button_, 0, Qt::AlignRight);
    resize(900, 700);
}

void XmlViewer::set_texts(const QString& open_caption, const QString& no_browser) {
    open_button_->setText(open_caption);
    no_browser_ = no_browser;
}

bool XmlViewer::show_page(const std::filesystem::path& page) {
    const QFileInfo info(qt_path(page));
    // A missing or unreadable file leaves the shown page, page_ and the button as they were.
    if (!info.isFile() || !info.isReadable()) return false;
    page_ = page;
    // Loaded by its address, so that its encoding is read from the page and its pictures are
    // found beside it.
    browser_->clearHistory();
    browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()), QTextDocument::HtmlResource);
    // reload reads the file again, so a page rewritten at the same path is shown with its current
    // content.
    browser_->reload();
    open_button_->setEnabled(true);
    return true;
}

}  // namespace kestrel::gui
