// The yardstick of the start-up benchmark: the smallest Qt Widgets program that shows one
// window, reporting its first showing as burndeck does.
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "mapped_report.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pmq::MappedReport::InstallIfAsked();
    QWidget window;
    window.setWindowTitle("Minimal");
    window.resize(640, 400);
    window.show();
    return app.exec();
}
