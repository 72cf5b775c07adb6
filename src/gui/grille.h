#pragma once
// Grille: an editable grid of text cells addressed by row and column, with a header row.
//
// Row 0 is the fixed header row: it is shown shaded and is never edited by the keyboard; data rows
// are 1 .. Rows() - 1. The current cell is (Row(), Col()).
//   - A character typed in a cell opens an edit box over it holding that character; Backspace
//     opens it holding the cell's text less its last character.
//   - Enter (in the box or on the cell) keeps the box's text and moves to the next column whose
//     width is not 0, wrapping to the first such column of the next row; after the last row a row
//     is added.
//   - Ctrl+C copies the cell's text to the clipboard, Ctrl+V replaces it with the clipboard's text.
//   - Tab and Escape do nothing, in the box as on the cells.
// Widths are in pixels; a column of width 0 is hidden. Indexes outside the grid read as an empty
// text or 0 and are ignored when written.

#include <QTableWidget>
#include <vector>

class QLineEdit;

namespace kestrel::gui {

class Grille : public QTableWidget {
    Q_OBJECT
public:
    explicit Grille(QWidget* parent = nullptr);

    int Rows() const { return rowCount(); }
    void setRows(int n);
    int Cols() const { return columnCount(); }
    void setCols(int n);
    int Row() const { return currentRow(); }
    void setRow(int r);
    int Col() const { return currentColumn(); }
    void setCol(int c);

    QString TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString& text);

    int ColWidth(int c) const;
    void setColWidth(int c, int width);
    Qt::Alignment ColAlignment(int c) const;
    void setColAlignment(int c, Qt::Alignment alignement);

    // The edit box over the current cell, while it is open (else none).
    QLineEdit* edit_box() const;
    bool is_editing() const;

signals:
    // A cell's text was changed by the keyboard (edit box or paste).
    void cell_changed(int line, int column);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void open_editor(const QString& text);
    // Keeps the box's text in its cell and closes the box.
    void close_editor();
    void next_cell();
    QTableWidgetItem* item_at(int r, int c);
    void style_fixed_row();

    QLineEdit* editor_;
    int edit_row_ = -1;
    int edit_column_ = -1;
    std::vector<Qt::Alignment> alignments_;
};

}  // namespace kestrel::gui
