/*
 * Builds the options dialog and moves values both ways between its boxes and the application
 * state. The constructor lays out five group boxes, connects the boxes' signals and ends with
 * fill(), which copies the values in force into the boxes. Colours, wireframe, transparency, unit
 * and language write to the state as soon as they change. The two file names and the two numbers
 * are only read back by save(), which done() calls on closing. The filling_ flag makes the signals
 * that fill() and show_collision_check() set off change nothing, so the connections must go
 * through it.
 */
#include "gui/form_option.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/catalogue.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/user_settings.h"
#include "geometry/rounding.h"
#include "gui/qt_text.h"
#include "session/app_state.h"
#include "simulation/near_misses.h"

namespace kestrel::gui {

namespace {

// The language box's entries, mapped to a language by language_from_text.
// The languages that have a message table ("German" had none and fell back to French).
const char* const kLangues[] = {"Français", "English US", "Debug Menu"};

// The file masks of the two file buttons. On this platform file names are case-sensitive, so the
// connection file's usual spelling "Connexion.xml" is offered beside "connexion.xml".
constexpr const char* kMasqueXsl = "Fichier XSL (*.xsl)|*.xsl";
constexpr const char* kMasqueConnexion =
    "Fichier connexion (connexion.xml Connexion.xml)|connexion.xml Connexion.xml|Fichier txt (*.txt)|*.txt";

// Each channel is clamped to 0..1 before fromRgbF, so a stored component such as 1.3 shows as full
// intensity and -0.2 as none.
QColor rgb_colour(const std::array<float, 3>& c) {
    return QColor::fromRgbF(std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f), std::clamp(c[2], 0.0f, 1.0f));
}

}  // namespace

// Red goes in the low byte, green in the next and blue in bits 16 to 23, and alpha is dropped: red
// 255, green 128, blue 0 gives 0x000080FF, that is 33023.
std::int32_t packed_colour(const QColor& c) {
    return static_cast<std::int32_t>(c.red()) | (static_cast<std::int32_t>(c.green()) << 8) |
           (static_cast<std::int32_t>(c.blue()) << 16);
}

FormOption::FormOption(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("FormOption");
    setWindowTitle(catalogue_text(app_, 4001));
    setModal(false);
    const QString bulle_couleur = catalogue_text(app_, 4024);

    // Makes a colour button and its sample label and returns their row for the caller to add. The
    // label is stored in swatches_[e], where show_swatch finds it, so every swatch must pass
    // through here before fill() runs.
    auto bouton_couleur = [&](Swatch e, int text, const char* name, QWidget* cadre) {
        auto* b = new QPushButton(catalogue_text(app_, text), cadre);
        b->setObjectName(QString("Bouton") + name);
        b->setToolTip(bulle_couleur);
        auto* echantillon = new QLabel(cadre);
        echantillon->setObjectName(QString("Echantillon") + name);
        echantillon->setAutoFillBackground(true);
        echantillon->setFrameShape(QFrame::Box);
        echantillon->setMinimumSize(40, 20);
        swatches_[e] = echantillon;
        // e is captured by value, so each button opens the picker for its own swatch.
        connect(b, &QPushButton::clicked, this, [this, e] { pick_colour(e); });
        auto* line = new QHBoxLayout;
        line->addWidget(echantillon);
        line->addWidget(b, 1);
        return line;
    };

    // Background.
    auto* cadre_fond = new QGroupBox(catalogue_text(app_, 4002), this);
    (new QVBoxLayout(cadre_fond))->addLayout(bouton_couleur(SwatchBackground, 4003, "Fond", cadre_fond));

    // Workpiece: colour, wireframe, transparency.
    auto* cadre_piece = new QGroupBox(catalogue_text(app_, 4015), this);
    auto* disposition_piece = new QVBoxLayout(cadre_piece);
    disposition_piece->addLayout(bouton_couleur(SwatchWorkpiece, 4008, "Piece", cadre_piece));
    wireframe_ = new QCheckBox(catalogue_text(app_, 4009), cadre_piece);
    wireframe_->setObjectName("Filaire");
    wireframe_->setToolTip(catalogue_text(app_, 4010));
    disposition_piece->addWidget(wireframe_);
    disposition_piece->addWidget(new QLabel(catalogue_text(app_, 4014), cadre_piece));
    transparence_ = new QSlider(Qt::Horizontal, cadre_piece);
    transparence_->setObjectName("Transparence");
    transparence_->setRange(0, 100);
    transparence_->setToolTip(catalogue_text(app_, 4011));
    auto* ligne_transparence = new QHBoxLayout;
    ligne_transparence->addWidget(new QLabel(catalogue_text(app_, 4012), cadre_piece));
    ligne_transparence->addWidget(transparence_, 1);
    ligne_transparence->addWidget(new QLabel(catalogue_text(app_, 4013), cadre_piece));
    disposition_piece->addLayout(ligne_transparence);

    // Tool colours.
    auto* cadre_outil = new QGroupBox(catalogue_text(app_, 4020), this);
    auto* disposition_outil = new QVBoxLayout(cadre_outil);
    disposition_outil->addLayout(bouton_couleur(SwatchTool, 4021, "Outil", cadre_outil));
    disposition_outil->addLayout(bouton_couleur(SwatchShank, 4022, "Queue", cadre_outil));
    disposition_outil->addLayout(bouton_couleur(SwatchHolder, 4023, "PorteOutil", cadre_outil));

    // Files, language, unit and the two numbers.
    auto* cadre_doc = new QGroupBox(catalogue_text(app_, 4004), this);
    auto* formulaire = new QFormLayout(cadre_doc);
    // The new box is assigned through the reference, which sets xsl_ or connection_. A bulle of 0
    // gives no tooltip, as for the XSL field.
    auto champ_fichier = [&](QLineEdit*& champ, const char* name, int text, int bulle, const char* masque) {
        champ = new QLineEdit(cadre_doc);
        champ->setObjectName(name);
        if (bulle) champ->setToolTip(catalogue_text(app_, bulle));
        auto* b = new QPushButton(QStringLiteral("..."), cadre_doc);
        b->setObjectName(QString("Bouton") + name);
        QLineEdit* target = champ;
        const QString m = QString::fromUtf8(masque);
        connect(b, &QPushButton::clicked, this, [this, target, m] { pick_file(target, m); });
        auto* line = new QHBoxLayout;
        line->addWidget(champ, 1);
        line->addWidget(b);
        formulaire->addRow(catalogue_text(app_, text), line);
    };
    champ_fichier(xsl_, "FichierXSL", 4005, 0, kMasqueXsl);
    champ_fichier(connection_, "FichierConnexion", 4025, 4026, kMasqueConnexion);

    language_ = new QComboBox(cadre_doc);
    language_->setObjectName("Langue");
    // The entries keep the order of kLangues, and fill() finds the selected one by mapping each
    // entry's text.
    for (const char* l : kLangues) language_->addItem(QString::fromUtf8(l));
    formulaire->addRow(catalogue_text(app_, 4007), language_);

    unit_ = new QComboBox(cadre_doc);
    unit_->setObjectName("Unite");
    unit_->addItem(catalogue_text(app_, 4033));
    unit_->addItem(catalogue_text(app_, 4034));
    unit_->setToolTip(catalogue_text(app_, 4032));
    formulaire->addRow(catalogue_text(app_, 4031), unit_);

    limit_ = new QLineEdit(cadre_doc);
    limit_->setObjectName("LimiteAssemblage");
    limit_->setToolTip(catalogue_text(app_, 4028));
    formulaire->addRow(catalogue_text(app_, 4027), limit_);
    tolerance_ = new QLineEdit(cadre_doc);
    tolerance_->setObjectName("ToleranceCalcul");
    tolerance_->setToolTip(catalogue_text(app_, 4030));
    formulaire->addRow(catalogue_text(app_, 4029), tolerance_);

    // The collision check: the clearance and the continuous mode, with the reason a clearance is
    // refused below them.
    auto* cadre_collision = new QGroupBox(catalogue_text(app_, 8760), this);
    cadre_collision->setObjectName("CadreCollision");
    // Kept so that set_running can lock the whole group and done() can tell whether the clearance
    // may be taken.
    collision_group_ = cadre_collision;
    auto* formulaire_collision = new QFormLayout(cadre_collision);
    clearance_ = new QLineEdit(cadre_collision);
    clearance_->setObjectName("DistanceApproche");
    clearance_->setToolTip(catalogue_text(app_, 8762));
    formulaire_collision->addRow(catalogue_text(app_, 8761), clearance_);
    continuous_ = new QCheckBox(catalogue_text(app_, 8763), cadre_collision);
    continuous_->setObjectName("CollisionContinue");
    continuous_->setToolTip(catalogue_text(app_, 8764));
    formulaire_collision->addRow(continuous_);
    // The reason a clearance is refused, in a place two lines high that stays while it is hidden,
    // so that the dialog does not grow and jump under the pointer when a reason comes or goes.
    auto* place_message = new QWidget(cadre_collision);
    auto* pile_message = new QVBoxLayout(place_message);
    pile_message->setContentsMargins(0, 0, 0, 0);
    clearance_message_ = new QLabel(place_message);
    clearance_message_->setObjectName("MessageApproche");
    clearance_message_->setWordWrap(true);
    clearance_message_->setStyleSheet(QStringLiteral("color: #b00020;"));
    clearance_message_->hide();
    pile_message->addWidget(clearance_message_);
    pile_message->addStretch();
    place_message->setMinimumHeight(2 * clearance_message_->fontMetrics().lineSpacing());
    formulaire_collision->addRow(place_message);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::close);

    // Background sits above the tool colours in the left column, and the workpiece frame spans
    // both rows on the right. The files, the collision check and the buttons each take a full row
    // below.
    auto* grille = new QGridLayout(this);
    grille->addWidget(cadre_fond, 0, 0);
    grille->addWidget(cadre_outil, 1, 0);
    grille->addWidget(cadre_piece, 0, 1, 2, 1);
    grille->addWidget(cadre_doc, 2, 0, 1, 2);
    grille->addWidget(cadre_collision, 3, 0, 1, 2);
    grille->addWidget(boutons, 4, 0, 1, 2);

    // The wireframe flag is stored as 1 or 0, and each change redraws the view at once.
    connect(wireframe_, &QCheckBox::toggled, this, [this](bool filaire) {
        if (filling_) return;
        app_.workpiece.Filaire = filaire ? 1 : 0;
        emit_display_changed();
    });
    connect(transparence_, &QSlider::valueChanged, this, [this](int value) {
        if (filling_) return;
        // The slider's range 0..100 keeps the value within std::int16_t.
        app_.workpiece.Transparence = static_cast<std::int16_t>(value);
        emit_display_changed();
    });
    connect(continuous_, &QCheckBox::toggled, this, [this](bool continu) {
        // The continuous mode applies directly and needs no redraw.
        if (!filling_) app_.collision.continuous = continu;
    });
    // editingFinished comes on Enter or when the box loses focus. A refusal leaves the value in
    // force and shows the reason, and the returned false is not needed here.
    connect(clearance_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_) apply_clearance();
    });
    // No button answers Enter: in a box it ends the typing (the clearance applies), rather than
    // pressing the first button in the dialog (the background colour's picker) or closing it.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Only a user's choice counts, not the filling of the boxes.
    connect(unit_, &QComboBox::activated, this, [this](int entree) { set_unit(entree); });
    // The entry's text, not its index, is what select_language maps to a language.
    connect(language_, &QComboBox::activated, this, [this](int entree) { set_language(language_->itemText(entree)); });
    // The boxes are filled before the dialog is first shown.
    fill();
}

// The dialog is reused, so the values are read again on every opening. raise and activateWindow
// bring it to the front when it is already shown.
void FormOption::open_dialog() {
    fill();
    show();
    raise();
    activateWindow();
}

void FormOption::fill() {
    // While set, the setChecked, setValue and setCurrentIndex calls below set off signals that
    // write nothing and redraw nothing.
    filling_ = true;
    const Reglages_Utilisateur& r = app_.user_settings;
    colours_[SwatchBackground] = rgb_colour(app_.machine_settings.lights.FondEcran);
    colours_[SwatchWorkpiece] =
        rgb_colour({app_.workpiece.Couleur.R, app_.workpiece.Couleur.G, app_.workpiece.Couleur.B});
    colours_[SwatchTool] = qt_colour(r.Couleur_Outil);
    colours_[SwatchShank] = qt_colour(r.Couleur_Queue);
    colours_[SwatchHolder] = qt_colour(r.Couleur_Porte_Outil);
    for (int e = 0; e < SwatchCount; ++e) show_swatch(static_cast<Swatch>(e));
    wireframe_->setChecked(app_.workpiece.Filaire != 0);
    transparence_->setValue(std::clamp<int>(app_.workpiece.Transparence, 0, 100));
    // Clearing the choice first means that a language id no entry maps to shows an empty box, not
    // the previous choice. If several entries match, the last one wins.
    language_->setCurrentIndex(-1);
    for (int i = 0; i < language_->count(); ++i)
        if (language_from_text(language_->itemText(i).toStdString()) == r.MYLangId) language_->setCurrentIndex(i);
    // Only the exact text "IN" selects inches. Anything else, including an empty string, shows
    // millimetres.
    unit_->setCurrentIndex(r.UniteTravail == "IN" ? 1 : 0);
    xsl_->setText(QString::fromStdString(r.Fichier_XSL));
    connection_->setText(QString::fromStdString(r.Fichier_PlugList));
    limit_->setText(QString::number(r.Limite_Affichage));
    tolerance_->setText(QString::fromStdString(format_general(r.ToleranceCalcul, 7)));
    // The flag is reset before show_collision_check, which sets and restores it itself.
    filling_ = false;
    show_collision_check();
}

void FormOption::show_collision_check() {
    // Restoring the previous value lets this run inside fill(), where the flag is already true, or
    // on its own, leaving the flag as it found it.
    const bool filling = filling_;
    filling_ = true;
    show_clearance();
    continuous_->setChecked(app_.collision.continuous);
    filling_ = filling;
}

// Shows the clearance in force and drops any refusal message, so a text that was typed but not
// taken is replaced.
void FormOption::show_clearance() {
    clearance_->setText(QString::fromStdString(format_general(app_.collision.clearance_setting, 15)));
    clearance_message_->clear();
    clearance_message_->hide();
}

bool FormOption::apply_clearance() {
    const std::string text = clearance_->text().toStdString();
    // A text that is not a number from 0 to kMaxClearanceSetting gives no value. The message then
    // quotes the trimmed text and the upper bound, and the clearance in force is left unchanged.
    const std::optional<double> v = parse_typed_number(text, 0.0, kMaxClearanceSetting);
    if (!v) {
        clearance_message_->setText(
            QString::fromStdString(Format_Catalogue(app_, 8765, std::string(trim(text)), kMaxClearanceSetting)));
        clearance_message_->show();
        return false;
    }
    app_.collision.clearance_setting = *v + 0.0;  // -0 as 0
    clearance_message_->clear();
    clearance_message_->hide();
    return true;
}

void FormOption::set_running(bool running) {
    // A repeated call with the same state does nothing, so the boxes are only reset when a task
    // actually begins or ends.
    if (running == running_) return;
    running_ = running;
    // Either way the boxes show what is in force: the setting a run goes by (not a text it did not
    // take), and what the task that ended left (a project opened sets both).
    show_collision_check();
    // Disabling the group also disables the clearance box, which makes done() skip apply_clearance
    // while a task runs.
    collision_group_->setEnabled(!running);
}

void FormOption::show_swatch(Swatch e) {
    // The label's palette is copied, its Window role changed and the palette set back.
    // autoFillBackground, set in the constructor, makes the label paint that colour.
    QPalette p = swatches_[e]->palette();
    p.setColor(QPalette::Window, colours_[e]);
    swatches_[e]->setPalette(p);
}

void FormOption::emit_display_changed() {
    // The signal tells listeners, and the redraw is also asked for directly.
    emit display_changed();
    app_.ui().redraw();
}

void FormOption::pick_colour(Swatch e) {
    // The picker opens on the current colour and blocks until it is closed.
    const QColor c = QColorDialog::getColor(colours_[e], this);
    // A cancelled picker gives an invalid colour and changes nothing.
    if (c.isValid()) set_colour(e, c);
}

void FormOption::set_colour(Swatch e, const QColor& c) {
    // The swatch index is checked as well as the colour, because this method is public and an
    // index out of range would overrun colours_ and swatches_.
    if (!c.isValid() || e < 0 || e >= SwatchCount) return;
    colours_[e] = c;
    show_swatch(e);
    Reglages_Utilisateur& r = app_.user_settings;
    switch (e) {
        case SwatchBackground:
            // The background and workpiece colours go to the scene as floats from 0 to 1. The
            // three tool colours become packed settings. The workpiece's packed setting is only
            // written by save().
            app_.machine_settings.lights.FondEcran = {static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                                                      static_cast<float>(c.blueF())};
            break;
        case SwatchWorkpiece:
            app_.workpiece.Couleur = {static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                                      static_cast<float>(c.blueF())};
            break;
        case SwatchTool: r.Couleur_Outil = packed_colour(c); break;
        case SwatchShank: r.Couleur_Queue = packed_colour(c); break;
        case SwatchHolder: r.Couleur_Porte_Outil = packed_colour(c); break;
        default: break;
    }
    emit_display_changed();
}

void FormOption::set_unit(int entree) {
    // Entry 1 gives "IN" and any other entry gives "MM". apply_working_unit derives the unit state
    // again from the settings before listeners are told.
    app_.user_settings.UniteTravail = entree == 1 ? "IN" : "MM";
    apply_working_unit(app_.user_settings);
    emit unit_changed();
}

void FormOption::set_language(const QString& text) { select_language(app_, app_.user_settings, text.toStdString()); }

void FormOption::pick_file(QLineEdit* champ, const QString& masque) {
    // From the current file when there is one, else from the program folder.
    QString depart = champ->text();
    // The program folder is also used when the field names a file that no longer exists.
    if (depart.isEmpty() || !QFileInfo::exists(depart)) depart = qt_path(app_.home);
    const QString name = QFileDialog::getOpenFileName(this, catalogue_text(app_, 1460), depart, qt_filter(masque));
    // A cancelled dialog returns an empty name, and the field keeps its text.
    if (!name.isEmpty()) champ->setText(name);
}

void FormOption::save() {
    Reglages_Utilisateur& r = app_.user_settings;
    // The colours come from colours_, which set_colour and fill() keep up to date, not from the
    // scene.
    r.Couleur_Piece = packed_colour(colours_[SwatchWorkpiece]);
    r.Couleur_Outil = packed_colour(colours_[SwatchTool]);
    r.Couleur_Queue = packed_colour(colours_[SwatchShank]);
    r.Couleur_Porte_Outil = packed_colour(colours_[SwatchHolder]);
    r.Fichier_XSL = xsl_->text().toStdString();
    r.Fichier_PlugList = connection_->text().toStdString();
    // Numbers by the leading-number rule; what does not fit gives 0, which the next start turns
    // into the default, like text that is not a number.
    const double limit = round_half_even(parse_number(limit_->text().toStdString()));
    r.Limite_Affichage =
        (limit >= std::numeric_limits<std::int16_t>::min() && limit <= std::numeric_limits<std::int16_t>::max())
            ? static_cast<std::int16_t>(limit)
            : std::int16_t{0};
    const double tolerance = parse_number(tolerance_->text().toStdString());
    // A tolerance whose magnitude exceeds the largest float, such as 1e39, is stored as 0 rather
    // than as an infinite float.
    r.ToleranceCalcul = std::abs(tolerance) <= std::numeric_limits<float>::max() ? static_cast<float>(tolerance) : 0.0f;
    // The whole user settings structure is written to the settings file, including the unit and
    // the language chosen earlier.
    Sauver_Reglages(app_, app_.user_settings, app_.settings_file);
}

void FormOption::done(int result) {
    // Closing, by the window's close button, Esc or "Close", writes the settings; a clearance the
    // dialog cannot take keeps it open on that box, with the reason shown.
    if (isVisible()) {
        // While a task runs the group is disabled, so the clearance is not taken and the settings
        // are still saved.
        if (collision_group_->isEnabled() && !apply_clearance()) {
            clearance_->setFocus();
            clearance_->selectAll();
            return;
        }
        save();
    }
    // Only reached when the clearance was taken or did not have to be, and the base class then
    // hides the dialog.
    QDialog::done(result);
}

}  // namespace kestrel::gui
