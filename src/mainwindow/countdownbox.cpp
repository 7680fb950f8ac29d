#include "mainwindow/countdownbox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyleOptionGroupBox>

#include <cstdlib>

namespace {

// Reads the caption as it is now, not the frame's title, which changing would send a name
// change to assistive technology every second.
class CountdownAccessible final : public QAccessibleWidget
{
public:
    explicit CountdownAccessible(CountdownBox *box) : QAccessibleWidget(box, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const CountdownBox *>(widget())->caption();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *countdownAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("CountdownBox"))
        return new CountdownAccessible(static_cast<CountdownBox *>(object));
    return nullptr;
}

} // namespace

CountdownBox::CountdownBox(const QString &caption, QWidget *parent) : QGroupBox(caption, parent), mCaption(caption)
{
    // Installed once for the process; a factory added twice would be asked twice.
    static const bool installed = [] {
        QAccessible::installFactory(countdownAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Tab reaches it, so a keyboard user can ask for the time left.
    setFocusPolicy(Qt::TabFocus);
}

void CountdownBox::setCaption(const QString &caption, const QDateTime &alarmAt)
{
    if (caption != mCaption) {
        mCaption = caption;
        update();
    }
    // The moment counted to wobbles by a second as ticks come early or late; that is no news.
    const bool same = alarmAt.isValid() == mAnnouncedAlarm.isValid()
                      && (!alarmAt.isValid() || std::abs(mAnnouncedAlarm.secsTo(alarmAt)) <= 1);
    if (!same) {
        mAnnouncedAlarm = alarmAt;
        announce();
    }
}

void CountdownBox::announce()
{
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    emit announced(mCaption);
}

void CountdownBox::initStyleOption(QStyleOptionGroupBox *option) const
{
    QGroupBox::initStyleOption(option);
    option->text = mCaption;
}
