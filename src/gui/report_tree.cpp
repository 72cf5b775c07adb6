#include "gui/report_tree.h"

#include <QSet>

#include "gui/qt_text.h"

namespace kestrel::gui {

ReportTree::ReportTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("ReportTree");
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i, int) { emit noeud_clique(cle(i)); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* i, int) { emit noeud_double_clique(cle(i)); });
}

QString ReportTree::cle(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void ReportTree::remplir(const std::vector<Noeud_Rapport>& noeuds) {
    QSet<QString> ouverts;
    for (auto it = items_.cbegin(); it != items_.cend(); ++it)
        if (it.value()->isExpanded()) ouverts.insert(it.key());
    const bool premiere_fois = items_.isEmpty();
    setUpdatesEnabled(false);
    clear();
    items_.clear();
    for (const Noeud_Rapport& n : noeuds) {
        const QString cle = QString::fromStdString(n.Cle);
        QTreeWidgetItem* parent = n.Parent.empty() ? nullptr : items_.value(QString::fromStdString(n.Parent), nullptr);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString(n.Texte));
        item->setData(0, Qt::UserRole, cle);
        if (n.Gras) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        if (n.Couleur_Fond >= 0) item->setBackground(0, couleur_qt(n.Couleur_Fond));
        items_.insert(cle, item);
    }
    for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
        const bool racine = it.value()->parent() == nullptr;
        if (ouverts.contains(it.key()) || (premiere_fois && racine) || it.key() == "EVENEMENTEvent_" ||
            it.key() == "EVENEMENT")
            it.value()->setExpanded(true);
    }
    setUpdatesEnabled(true);
}

}  // namespace kestrel::gui
