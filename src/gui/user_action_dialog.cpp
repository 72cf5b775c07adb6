#include "gui/user_action_dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "session/app_state.h"
#include "gui/qt_text.h"

namespace kestrel::gui {

void attendre_jusqu_a(const std::function<bool()>& fini) {
    if (fini()) return;
    QEventLoop boucle;
    QTimer minuteur;
    minuteur.setInterval(20);
    QObject::connect(&minuteur, &QTimer::timeout, &boucle, [&] {
        if (fini()) boucle.quit();
    });
    minuteur.start();
    boucle.exec();
}

FenetreActionUtilisateur::FenetreActionUtilisateur(const AppState& app, QWidget* parent) : QDialog(parent) {
    setObjectName("ActionUtilisateur");
    setWindowTitle(texte_catalogue(app, 6010));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* disposition = new QVBoxLayout(this);
    auto* titre = new QLabel(texte_catalogue(app, 6011), this);
    message_ = new QLabel(this);
    message_->setObjectName("message");
    message_->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(texte_catalogue(app, 6012), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    disposition->addWidget(titre);
    disposition->addWidget(message_);
    disposition->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, [this] {
        relachee_ = true;
        hide();
    });
}

void FenetreActionUtilisateur::montrer(const QString& ligne) {
    relachee_ = false;
    message_->setText(ligne);
    show();
    raise();
    activateWindow();
}

void FenetreActionUtilisateur::closeEvent(QCloseEvent* event) {
    relachee_ = true;
    QDialog::closeEvent(event);
}

void attendre_action_utilisateur(AppState& app, FenetreActionUtilisateur& fenetre, const std::string& ligne) {
    fenetre.montrer(QString::fromStdString(ligne));
    attendre_jusqu_a([&] { return fenetre.relachee() || app.Demande_Arret; });
    fenetre.hide();
}

void attendre_pas_a_pas(AppState& app) {
    attendre_jusqu_a([&] { return app.programme.Continuer || app.Demande_Arret; });
}

}  // namespace kestrel::gui
