#include "gui/small_windows.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "session/app_state.h"
#include "gui/qt_text.h"


namespace kestrel::gui {

QString texte_version() {
    return QString("%1.%2.%3").arg(KESTREL_VERSION_MAJOR).arg(KESTREL_VERSION_MINOR).arg(KESTREL_VERSION_PATCH);
}

// --- About box ------------------------------------------------------------------------------------

FenetreAPropos::FenetreAPropos(const AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("frmAbout");
    titre_ = new QLabel(this);
    titre_->setObjectName("lblTitle");
    QFont f = titre_->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    titre_->setFont(f);
    version_ = new QLabel(this);
    version_->setObjectName("lblVersion");
    langue_ = new QLabel(this);
    langue_->setObjectName("lblLangue");
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* d = new QVBoxLayout(this);
    d->addWidget(titre_);
    d->addWidget(version_);
    d->addWidget(langue_);
    d->addStretch(1);
    d->addWidget(boutons);
    traductions();
}

void FenetreAPropos::traductions() {
    setWindowTitle(texte_catalogue(app_, 3) + ' ' + texte_catalogue(app_, 2));
    titre_->setText(texte_catalogue(app_, 2));
    version_->setText(texte_catalogue(app_, 4) + ' ' + texte_version());
    langue_->setText(texte_catalogue(app_, 1));
}

// --- Point information ----------------------------------------------------------------------------

FenetreInfoPoint::FenetreInfoPoint(const AppState& app, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), app_(app) {
    setObjectName("FormInfo");
    cadre_ = new QGroupBox(this);
    auto* g = new QGridLayout(cadre_);
    const char* const axes[] = {"X", "Y", "Z"};
    const char* const lignes[] = {"I", "J", "K"};
    const char* const colonnes[] = {"Vx", "Vy", "Vz"};
    for (int i = 0; i < 12; ++i) {
        cases_[i] = new QLineEdit(QStringLiteral("0"), cadre_);
        cases_[i]->setReadOnly(true);
        cases_[i]->setObjectName(QString("Text_Info%1").arg(i));
    }
    // X, Y, Z on the first row, then the grid under its column headings.
    for (int k = 0; k < 3; ++k) {
        g->addWidget(new QLabel(axes[k], cadre_), 0, 1 + 2 * k);
        g->addWidget(cases_[k], 0, 2 + 2 * k);
        g->addWidget(new QLabel(colonnes[k], cadre_), 1, 2 + 2 * k);
    }
    for (int r = 0; r < 3; ++r) {
        g->addWidget(new QLabel(lignes[r], cadre_), 2 + r, 0);
        for (int c = 0; c < 3; ++c) g->addWidget(cases_[3 + 3 * r + c], 2 + r, 2 + 2 * c);
    }
    auto* d = new QVBoxLayout(this);
    d->addWidget(cadre_);
    traductions();
}

void FenetreInfoPoint::traductions() {
    setWindowTitle(texte_catalogue(app_, 6030));
    cadre_->setTitle(texte_catalogue(app_, 6031));
}

void FenetreInfoPoint::rafraichir() {
    const Etat_Cinematique& c = app_.cinematique;
    const Vecteur3D valeurs[4] = {c.Point_Pilote, c.Direction_X, c.Direction_Y, c.Axe_Outil};
    const auto texte = [](double v) {
        const double r = std::round(v * 1000.0) / 1000.0;
        return QString::number(r == 0.0 ? 0.0 : r, 'g', 12);
    };
    for (int k = 0; k < 4; ++k) {
        cases_[3 * k + 0]->setText(texte(valeurs[k].X));
        cases_[3 * k + 1]->setText(texte(valeurs[k].Y));
        cases_[3 * k + 2]->setText(texte(valeurs[k].Z));
    }
}

// --- XML viewer -----------------------------------------------------------------------------------

VisuXml::VisuXml(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("ParseBrowser");
    setWindowTitle(QStringLiteral("XML Visu"));
    navigateur_ = new QTextBrowser(this);
    navigateur_->setObjectName("WebBrowser");
    navigateur_->setOpenExternalLinks(true);
    ouvrir_ = new QPushButton(QStringLiteral("Ouvrir dans le navigateur"), this);
    ouvrir_->setObjectName("OuvrirNavigateur");
    ouvrir_->setEnabled(false);
    connect(ouvrir_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(chemin_qt(page_))); });
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->addWidget(navigateur_, 1);
    d->addWidget(ouvrir_, 0, Qt::AlignRight);
    resize(900, 700);
}

bool VisuXml::afficher(const std::filesystem::path& page) {
    const QFileInfo info(chemin_qt(page));
    if (!info.isFile() || !info.isReadable()) return false;
    page_ = page;
    // Loaded by its address, so that its encoding is read from the page and its pictures are
    // found beside it.
    navigateur_->clearHistory();
    navigateur_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()), QTextDocument::HtmlResource);
    navigateur_->reload();
    ouvrir_->setEnabled(true);
    return true;
}

}  // namespace kestrel::gui
