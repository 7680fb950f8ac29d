// A reminder's message is text, never HTML, wherever it is shown: markup in it would be drawn,
// and an image in it loaded (from /dev/zero, without end).

#include "mainwindow/mainwindowharness.h"
#include "platform/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace {

const QString Message = QStringLiteral("<b>x</b> & <img src=\"missing.png\">");

} // namespace

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    // The Delete question through the real message box, answered No from within its own loop.
    void deleteQuestionShowsTheMessageAsTyped()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), Message);
        TestPlatform &t = h.tp;
        QtMessageBoxes boxes;
        Platform platform{t.clock,     t.dates, t.settings,      boxes,     t.shell,       t.placement,
                          t.skin,      t.files, t.random,        t.player,  t.fileDialog,  t.tray,
                          t.autostart, t.wake,  t.notifications, t.secrets, t.computerWake};
        MainWindow form(platform);
        QVERIFY(form.load());

        QString text;
        int format = -1;
        int looks = 0;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                text = box->text();
                format = int(box->textFormat());
                look.stop();
                box->button(QMessageBox::No)->click();
                return;
            }
            if (++looks > 250)
                look.stop();
        });
        look.start();
        form.deleteReminder();

        QCOMPARE(format, int(Qt::PlainText));
        QCOMPARE(text, QStringLiteral("Are you sure you want to delete %1?").arg(Message));
        QCOMPARE(h.countInDatabase(), 1);
    }

    // The list's tip is read the way QToolTip reads it: as HTML when it looks like some.
    void listTipShowsTheMessageAsTyped()
    {
        Harness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), Message);
        MainWindow &form = h.load();
        const QString tip = form.reminderList().data(form.reminderList().index(0, 0), Qt::ToolTipRole).toString();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), Message);
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plaintext.moc"
