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
    void fill(const std::vector<ReportNode>& noeuds);

    QTreeWidgetItem* item(const QString& key_of) const { return items_.value(key_of, nullptr); }
    static QString key_of(const QTreeWidgetItem* item);

signals:
    void node_clicked(const QString& key_of);
    void node_double_clicked(const QString& key_of);

private:
    QHash<QString, QTreeWidgetItem*> items_;
};

}  // namespace kestrel::gui
