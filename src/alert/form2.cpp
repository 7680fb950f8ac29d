#include "alert/form2.h"

#include "platform/errorreport.h"
#include "platform/filesystem.h"
#include "platform/platform.h"
#include "platform/windowhelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace WindowHelpers;

Form2::Form2(Platform &platform, bool &SnoozeActive, QWidget *parent)
    // A title bar without a close box: the two buttons are the only ways out.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mPlatform(platform),
      mSnoozeActive(SnoozeActive)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral(" Reminder"));
    setAccessibleName(QStringLiteral("Reminder"));
    fixClientTwips(*this, 8040, 3720);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Reminder message"));
    placeTwips(*Text1, 120, 120, 7800, 2985);
    // Selectable and copyable, never changeable.
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette red = Text1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        red.setColor(group, QPalette::Text, QColor(0xFF, 0x00, 0x00));
    Text1->setPalette(red);

    PushButton1 = new QPushButton(QStringLiteral("Snooze"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setAccessibleName(QStringLiteral("Snooze"));
    placeTwips(*PushButton1, 120, 3210, 3840, 405);
    // Enter snoozes: a stray keypress brings the alarm back rather than ending it.
    PushButton1->setDefault(true);

    PushButton2 = new QPushButton(QStringLiteral("Stop"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setAccessibleName(QStringLiteral("Stop"));
    placeTwips(*PushButton2, 4080, 3210, 3840, 405);

    setTabOrder(Text1, PushButton1);
    setTabOrder(PushButton1, PushButton2);

    connect(PushButton1, &QPushButton::clicked, this, &Form2::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form2::PushButton2_Click);

    applyProgramFonts(*this);

    // A quit of the whole application (session end) is the one outside close let through.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);

    Form_Load();
}

Form2::~Form2()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void Form2::Form_Load()
{
    SetButtonFaceColors(*this);
    setWindowIcon(programIcon());
    installProgramPointer(*this, mPlatform.files);
    CenterForm(mPlatform.placement, *this);
}

void Form2::PushButton1_Click()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form2.PushButton1_Click"));
    report.step(100, [&] { mSnoozeActive = true; });
    report.step(102, [&] { unload(); });
}

void Form2::PushButton2_Click()
{
    ErrorReport report(mPlatform.messages, QStringLiteral("Form2.PushButton2_Click"));
    report.step(100, [&] { mSnoozeActive = false; });
    report.step(102, [&] { unload(); });
}

void Form2::unload()
{
    mUnloading = true;
    done(QDialog::Accepted);
}

bool Form2::closeAllowed() const
{
    return mUnloading || mSessionEnding || QCoreApplication::closingDown();
}

void Form2::reject()
{
    if (closeAllowed())
        QDialog::reject();
}

void Form2::closeEvent(QCloseEvent *event)
{
    if (closeAllowed())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void Form2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Some desktops ignore always-on-top; asking for attention still brings it forward.
    raise();
    activateWindow();
    QApplication::alert(this);
}

void Form2::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // It asks for no minimise button, yet a window manager may minimise it anyway, also together
    // with the main window it belongs to: an iconified alert leaves the sound looping and the
    // main window blocked with nothing to say why.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && !closeAllowed())
        QMetaObject::invokeMethod(this, &Form2::comeBack, Qt::QueuedConnection);
}

void Form2::comeBack()
{
    // Out of the state change first: the window manager is still iconifying it.
    if (!isVisible() || !(windowState() & Qt::WindowMinimized) || closeAllowed())
        return;
    showNormal();
    raise();
    activateWindow();
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        mSessionEnding = true;
    return QDialog::eventFilter(watched, event);
}
