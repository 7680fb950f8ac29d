// The floor under the program's figures: a plain Qt window of the main window's size, with
// nothing behind it. Start-up, memory and idle cost of this are what Qt and X take anyway.
//   barewindow            shows the window until closed or killed
//   barewindow --hide     shows it, then hides it at once and idles (as the program in the tray)
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool hide = argc > 1 && std::strcmp(argv[1], "--hide") == 0;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(536, 541);
    window.show();
    // Queued, so the first show reaches the screen before the window goes away.
    if (hide)
        QTimer::singleShot(0, &window, &QWidget::hide);
    return app.exec();
}
