#pragma once
// The main window's small information windows: the about box, the point information window
// (the driven point and the tool frame), and the XML viewer that shows a report's HTML page.

#include <QDialog>
#include <QString>
#include <QWidget>
#include <filesystem>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QGroupBox;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

// The program's version, as the about box and the splash window show it ("1.0.0").
QString version_text();

// "A propos": the title, the version and the language of the catalogue in force.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(const AppState& app, QWidget* parent = nullptr);
    void apply_translations();

    QLabel* title_label() const { return title_; }
    QLabel* version_label() const { return version_; }
    QLabel* language_label() const { return language_; }

private:
    const AppState& app_;
    QLabel* title_;
    QLabel* version_;
    QLabel* language_;
};

// "Info Point": the driven point X, Y, Z, and the tool frame as a three-by-three grid (rows I, J,
// K: the driven element's X and Y directions and the spindle direction; columns Vx, Vy, Vz). Kept
// above the other windows; every box reads "0" until the first refresh.
class FormInfo : public QWidget {
    Q_OBJECT
public:
    explicit FormInfo(const AppState& app, QWidget* parent = nullptr);
    void apply_translations();
    // Shows the values of the last placement, rounded to 3 decimals.
    void refresh();

    // Box i: 0..2 X, Y, Z; 3 + 3·row + column for the grid.
    QLineEdit* value_box(int i) const { return boxes_[i]; }

private:
    const AppState& app_;
    QGroupBox* frame_;
    QLineEdit* boxes_[12];
};

// "XML Visu": a report's HTML page in a browser view that fills the window, and a button that
// opens the same page in the user's web browser.
class XmlViewer : public QWidget {
    Q_OBJECT
public:
    explicit XmlViewer(QWidget* parent = nullptr);
    // Shows the page; false when it cannot be read.
    bool show_page(const std::filesystem::path& page);
    // The button's caption and the message shown when no browser could be started, in the
    // interface language.
    void set_texts(const QString& open_caption, const QString& no_browser);

    QTextBrowser* browser() const { return browser_; }
    QPushButton* open_in_browser_button() const { return open_button_; }
    const std::filesystem::path& page() const { return page_; }

private:
    QTextBrowser* browser_;
    QPushButton* open_button_;
    QString no_browser_;
    std::filesystem::path page_;
};

}  // namespace kestrel::gui
