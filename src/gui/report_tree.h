#pragma once
// The report tree: a QTreeWidget mirroring the node list of Remplir_Arbre_Rapport. Each item
// keeps its node key (Qt::UserRole), by which the click handlers find what it stands for.

#include <QHash>
#include <QTreeWidget>
#include <vector>

#include "simulation/report_tree_nodes.h"

namespace kestrel::gui {

class ReportTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ReportTree(QWidget* parent = nullptr);

    // Rebuilds the tree; the groups that were expanded stay expanded.
    void remplir(const std::vector<Noeud_Rapport>& noeuds);

    QTreeWidgetItem* item(const QString& cle) const { return items_.value(cle, nullptr); }
    static QString cle(const QTreeWidgetItem* item);

signals:
    void noeud_clique(const QString& cle);
    void noeud_double_clique(const QString& cle);

private:
    QHash<QString, QTreeWidgetItem*> items_;
};

}  // namespace kestrel::gui
