#include "platform/qttrayicon.h"

#include <QSystemTrayIcon>

QtTrayIcon::QtTrayIcon(QObject *parent) : TrayIcon(parent) {}

bool QtTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::setIcon(const QIcon &icon)
{
    mPicture = icon;
    if (mIcon)
        mIcon->setIcon(icon);
}

void QtTrayIcon::setToolTip(const QString &tip)
{
    mTip = tip;
    if (mIcon)
        mIcon->setToolTip(tip);
}

void QtTrayIcon::show()
{
    mWanted = true;
    QMetaObject::invokeMethod(this, &QtTrayIcon::showNow, Qt::QueuedConnection);
}

void QtTrayIcon::showNow()
{
    if (!mWanted)
        return;
    if (!mIcon) {
        mIcon = new QSystemTrayIcon(mPicture, this);
        mIcon->setToolTip(mTip);
        // Queued: on X11 Qt reports the click from inside the icon window's own mouse handler, and
        // hiding the icon deletes that window.
        connect(
            mIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                case QSystemTrayIcon::Context:
                case QSystemTrayIcon::DoubleClick: emit clicked(); break;
                default:
                    // The middle button stands for a second action on StatusNotifierItem hosts; there is none.
                    break;
                }
            },
            Qt::QueuedConnection);
    }
    mIcon->show();
}

void QtTrayIcon::hide()
{
    mWanted = false;
    if (mIcon)
        mIcon->hide();
}
