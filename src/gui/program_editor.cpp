#include "gui/program_editor.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "gui/qt_text.h"
#include "simulation/program_text.h"

namespace kestrel::gui {

// The left margin: line numbers, and a red bullet on breakpoint lines.
class MargeEditeur : public QWidget {
public:
    explicit MargeEditeur(ProgramEditor* editeur) : QWidget(editeur), editeur_(editeur) {}
    QSize sizeHint() const override { return {editeur_->largeur_marge(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { editeur_->peindre_marge(event); }

private:
    ProgramEditor* editeur_;
};

namespace {

// A format that no line has: the line is redone at the next synchronisation.
constexpr std::int32_t kFormatInconnu = -2;

}  // namespace

ProgramEditor::ProgramEditor(QWidget* parent) : QPlainTextEdit(parent), marge_(new MargeEditeur(this)) {
    setObjectName("ProgramEditor");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(true);
    connect(document(), &QTextDocument::contentsChange, this, &ProgramEditor::sur_changement);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &ProgramEditor::sur_curseur);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(largeur_marge(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
        if (dy != 0)
            marge_->scroll(0, dy);
        else
            marge_->update(0, r.y(), marge_->width(), r.height());
    });
    setViewportMargins(largeur_marge(), 0, 0, 0);
}

void ProgramEditor::attacher(Texte_Programme* texte) {
    texte_ = texte;
    recharger();
}

ProgramEditor::Format ProgramEditor::format_ligne(std::size_t i) const {
    const Ligne_Programme& l = texte_->ligne(i);
    return {l.couleur, l.gras, l.souligne, l.Point_Arret};
}

double ProgramEditor::recharger() {
    QElapsedTimer chrono;
    chrono.start();
    synchro_ = true;
    const std::size_t n = texte_ ? texte_->nombre_lignes() : 0;
    QString tout;
    std::size_t taille = n;
    for (std::size_t i = 0; i < n; ++i) taille += texte_->ligne(i).texte.size();
    tout.reserve(static_cast<qsizetype>(taille));
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) tout += QChar('\n');
        tout += QString::fromStdString(texte_->ligne(i).texte);
    }
    document()->setUndoRedoEnabled(false);
    setPlainText(tout);
    // What setPlainText leaves: every line black and plain; only the lines that differ are redone.
    formats_.assign(n, Format{});
    appliquer_formats(0, n);
    document()->setUndoRedoEnabled(!en_cours_);
    revision_ = texte_ ? texte_->revision() : 0;
    synchro_ = false;
    montrer_caret();
    marge_->update();
    return static_cast<double>(chrono.nsecsElapsed()) / 1e6;
}

// Redoes the lines of [premiere, derniere) whose format differs from what the document shows,
// one cursor operation per run of neighbouring lines with the same new format.
void ProgramEditor::appliquer_formats(std::size_t premiere, std::size_t derniere) {
    if (!texte_) return;
    const bool synchro = synchro_;
    synchro_ = true;
    QTextCursor c(document());
    bool ouvert = false;
    std::size_t i = premiere;
    while (i < derniere) {
        const Format f = format_ligne(i);
        if (formats_[i] == f) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < derniere && !(formats_[j] == format_ligne(j)) && format_ligne(j) == f) ++j;
        if (!ouvert) {
            c.beginEditBlock();
            ouvert = true;
        }
        const QTextBlock debut = document()->findBlockByNumber(static_cast<int>(i));
        const QTextBlock fin = document()->findBlockByNumber(static_cast<int>(j - 1));
        c.setPosition(debut.position());
        c.setPosition(fin.position() + fin.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat cf;
        cf.setForeground(couleur_qt(f.couleur));
        cf.setFontWeight(f.gras ? QFont::Bold : QFont::Normal);
        cf.setFontUnderline(f.souligne);
        c.mergeCharFormat(cf);
        for (std::size_t k = i; k < j; ++k) formats_[k] = f;
        i = j;
    }
    if (ouvert) c.endEditBlock();
    synchro_ = synchro;
}

void ProgramEditor::synchroniser() {
    if (!texte_) return;
    if (texte_->revision() != revision_) {
        const std::size_t n = texte_->nombre_lignes();
        if (formats_.size() != n || static_cast<std::size_t>(document()->blockCount()) != std::max<std::size_t>(n, 1)) {
            recharger();
            return;
        }
        // Lines whose text changed behind the editor (renumbering) get their new text first.
        synchro_ = true;
        for (std::size_t i = 0; i < n; ++i) {
            if (formats_[i] == format_ligne(i)) continue;
            const QTextBlock b = document()->findBlockByNumber(static_cast<int>(i));
            const QString t = QString::fromStdString(texte_->ligne(i).texte);
            if (b.text() != t) {
                QTextCursor c(b);
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                c.insertText(t);
                formats_[i].couleur = kFormatInconnu;
            }
        }
        appliquer_formats(0, n);
        revision_ = texte_->revision();
        synchro_ = false;
        marge_->update();
    }
    montrer_caret();
}

// The line at the text's caret gets a light background; during a run the view follows it.
void ProgramEditor::montrer_caret() {
    if (!texte_) return;
    QList<QTextEdit::ExtraSelection> selections;
    const std::size_t caret = texte_->caret();
    if (caret < texte_->nombre_lignes()) {
        const QTextBlock b = document()->findBlockByNumber(static_cast<int>(caret));
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(b);
        s.format.setBackground(QColor(255, 255, 170));
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(s);
        if (en_cours_ && textCursor().blockNumber() != b.blockNumber()) {
            const bool synchro = synchro_;
            synchro_ = true;
            setTextCursor(QTextCursor(b));
            ensureCursorVisible();
            synchro_ = synchro;
        }
    }
    setExtraSelections(selections);
}

void ProgramEditor::definir_execution(bool en_cours) {
    // At the end of a run the view still follows the caret once, to where the run left it.
    if (!en_cours && en_cours_) synchroniser();
    en_cours_ = en_cours;
    setReadOnly(en_cours);
    document()->setUndoRedoEnabled(!en_cours);
    synchroniser();
}

// The user's edit written back to the text, line by line, so that the formatting and the
// breakpoints of the lines not touched stay.
void ProgramEditor::sur_changement(int position, int retires, int ajoutes) {
    if (synchro_ || !texte_ || en_cours_) return;
    if (texte_->vide()) texte_->inserer_lignes(0, "");
    const int n_doc = document()->blockCount();
    const int n_texte = static_cast<int>(texte_->nombre_lignes());
    const int ecart = n_doc - n_texte;
    const int premiere = document()->findBlock(position).blockNumber();
    QTextBlock derniere = document()->findBlock(position + ajoutes);
    const int fin_doc = derniere.isValid() ? derniere.blockNumber() : n_doc - 1;
    const int fin_texte = fin_doc - ecart;
    if (premiere < 0 || fin_texte < premiere - 1 || fin_texte >= n_texte) {
        // Not a change the line arithmetic can follow: take the whole text.
        texte_->remplacer_texte(toPlainText().toStdString());
    } else {
        QTextBlock b = document()->findBlockByNumber(premiere);
        const int communes = std::min(fin_doc, fin_texte);
        for (int i = premiere; i <= communes; ++i, b = b.next())
            texte_->remplacer_ligne(static_cast<std::size_t>(i), b.text().toStdString());
        if (fin_doc > fin_texte) {
            QStringList nouvelles;
            for (int i = communes + 1; i <= fin_doc; ++i, b = b.next()) nouvelles << b.text();
            texte_->inserer_lignes(static_cast<std::size_t>(communes + 1), nouvelles.join('\n').toStdString());
        } else if (fin_texte > fin_doc) {
            texte_->supprimer_lignes(static_cast<std::size_t>(communes + 1), static_cast<std::size_t>(fin_texte - fin_doc));
        }
    }
    // The document now has the text's lines; their formats are redone once the edit is over.
    const std::size_t n = texte_->nombre_lignes();
    if (formats_.size() != n || ecart != 0) {
        formats_.assign(n, Format{kFormatInconnu});
    } else {
        for (int i = std::max(premiere, 0); i <= fin_doc && i < static_cast<int>(n); ++i)
            formats_[static_cast<std::size_t>(i)].couleur = kFormatInconnu;
    }
    revision_ = texte_->revision();
    if (!reformat_en_attente_) {
        reformat_en_attente_ = true;
        QTimer::singleShot(0, this, [this] {
            reformat_en_attente_ = false;
            if (!texte_ || static_cast<std::size_t>(document()->blockCount()) != std::max<std::size_t>(formats_.size(), 1))
                return;
            appliquer_formats(0, formats_.size());
            revision_ = texte_->revision();
        });
    }
}

void ProgramEditor::sur_curseur() {
    if (synchro_ || !texte_ || en_cours_) return;
    texte_->placer_caret(static_cast<std::size_t>(textCursor().blockNumber()));
    montrer_caret();
}

void ProgramEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton || !texte_) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    const QTextBlock b = cursorForPosition(event->pos()).block();
    const int ligne = b.blockNumber();
    if (ligne < 0 || static_cast<std::size_t>(ligne) >= texte_->nombre_lignes()) return;
    texte_->basculer_point_arret(static_cast<std::size_t>(ligne));
    if (!en_cours_) setTextCursor(QTextCursor(b));
    synchroniser();
    emit point_arret_bascule(ligne);
}

void ProgramEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The right button toggles breakpoints; a keyboard menu request still gets the standard menu.
    if (event->reason() == QContextMenuEvent::Keyboard) QPlainTextEdit::contextMenuEvent(event);
}

QColor ProgramEditor::couleur_affichee(int ligne) const {
    const QTextBlock b = document()->findBlockByNumber(ligne);
    if (!b.isValid() || b.length() <= 1) return Qt::black;
    QTextCursor c(b);
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat().foreground().color();
}

bool ProgramEditor::gras_affiche(int ligne) const {
    const QTextBlock b = document()->findBlockByNumber(ligne);
    if (!b.isValid() || b.length() <= 1) return false;
    QTextCursor c(b);
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat().fontWeight() >= QFont::Bold;
}

int ProgramEditor::largeur_marge() const {
    int chiffres = 1;
    for (int n = std::max(1, document()->blockCount()); n >= 10; n /= 10) ++chiffres;
    return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * (chiffres + 2);
}

void ProgramEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    marge_->setGeometry(QRect(r.left(), r.top(), largeur_marge(), r.height()));
}

void ProgramEditor::peindre_marge(QPaintEvent* event) {
    QPainter p(marge_);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
    const int largeur_point = fontMetrics().horizontalAdvance(QLatin1Char('9')) * 2;
    QTextBlock b = firstVisibleBlock();
    int haut = qRound(blockBoundingGeometry(b).translated(contentOffset()).top());
    while (b.isValid() && haut <= event->rect().bottom()) {
        const int hauteur = qRound(blockBoundingRect(b).height());
        if (b.isVisible() && haut + hauteur >= event->rect().top()) {
            const std::size_t i = static_cast<std::size_t>(b.blockNumber());
            if (texte_ && i < texte_->nombre_lignes() && texte_->ligne(i).Point_Arret) {
                p.setPen(Qt::red);
                p.drawText(2, haut, largeur_point, hauteur, Qt::AlignCenter, QString::fromUtf8("\u2022"));
            }
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(largeur_point, haut, marge_->width() - largeur_point - 4, hauteur, Qt::AlignRight,
                       QString::number(b.blockNumber() + 1));
        }
        b = b.next();
        haut += hauteur;
    }
}

}  // namespace kestrel::gui
