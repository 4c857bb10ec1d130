// The yardstick of the start-up benchmark: the smallest Qt Widgets program that shows one
// window with one line of text, reporting its first showing as burndeck does. A window with text
// loads the font database and lays the text out before it is shown, as every real window does.
// With the argument "--empty" it shows the window without any text (and loads no fonts).
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <cstring>

#include "mapped_report.h"

int main(int argc, char** argv)
{
    const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    QApplication app(argc, argv);
    pmq::MappedReport::InstallIfAsked();
    QWidget window;
    window.setWindowTitle("Minimal");
    if (!empty) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel("A minimal window with one line of text."));
    }
    window.resize(640, 400);
    window.show();
    return app.exec();
}
