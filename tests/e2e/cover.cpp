// A plain blue window over the whole screen, opened by a scenario to cover the program's
// windows; what shows through (or on top) of it is what the user would see.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("Cover"));
    QPalette blue = cover.palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 255));
    cover.setPalette(blue);
    cover.setAutoFillBackground(true);
    cover.showMaximized();
    return app.exec();
}
