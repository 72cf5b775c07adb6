/*
 * Rebuilds a QTreeWidget from a flat list of nodes, where each node names its parent by key. Each
 * item carries its key under Qt::UserRole and is also stored in items_ under that key. The click
 * signals, item() and the next fill() all look items up through those keys, because fill() deletes
 * every item and makes new ones.
 */
#include "gui/report_tree.h"

#include <QSet>

#include "gui/qt_text.h"

namespace kestrel::gui {

ReportTree::ReportTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("ReportTree");
    setHeaderHidden(true);
    setColumnCount(1);
    // The signals pass the key rather than the item, since any later fill() destroys the items.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i, int) { emit node_clicked(key_of(i)); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* i, int) { emit node_double_clicked(key_of(i)); });
}

QString ReportTree::key_of(const QTreeWidgetItem* item) {
    // A null item gives an empty key.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// A node whose parent key is empty, unknown, or not yet seen earlier in the list becomes a
// top-level item. With duplicate keys, the later item replaces the earlier one in items_, but both
// stay in the tree.
void ReportTree::fill(const std::vector<ReportNode>& noeuds) {
    QSet<QString> ouverts;
    for (auto it = items_.cbegin(); it != items_.cend(); ++it)
        if (it.value()->isExpanded()) ouverts.insert(it.key());
    // The expanded keys must be read before clear() deletes the items. An empty previous fill also
    // counts as a first time.
    const bool premiere_fois = items_.isEmpty();
    // Repainting is suspended during the rebuild so the widget is not redrawn after each
    // insertion.
    setUpdatesEnabled(false);
    clear();
    items_.clear();
    for (const ReportNode& n : noeuds) {
        const QString key_of = QString::fromStdString(n.key);
        QTreeWidgetItem* parent = n.Parent.empty() ? nullptr : items_.value(QString::fromStdString(n.Parent), nullptr);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString(n.Texte));
        item->setData(0, Qt::UserRole, key_of);
        if (n.bold) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        if (n.Couleur_Fond >= 0) item->setBackground(0, qt_colour(n.Couleur_Fond));
        items_.insert(key_of, item);
    }
    for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
        const bool racine = it.value()->parent() == nullptr;
        // These are expanded: keys that were open before, every top-level item on a first fill,
        // and three fixed keys on every fill.
        if (ouverts.contains(it.key()) || (premiere_fois && racine) || it.key() == "EVENEMENTEvent_" ||
            it.key() == "EVENEMENTApproche_" || it.key() == "EVENEMENT")
            it.value()->setExpanded(true);
    }
    setUpdatesEnabled(true);
}

}  // namespace kestrel::gui
