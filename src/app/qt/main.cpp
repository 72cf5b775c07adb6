// The Kestrel desktop program. The main window comes with its own work; until then this starts
// an empty window so that the build of the GUI target is exercised.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Kestrel");
    label.resize(400, 200);
    label.show();
    return app.exec();
}
