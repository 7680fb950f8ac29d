#pragma once

#include <QDateTime>
#include <QGroupBox>

// The countdown's frame, whose caption is the time left ("Next alarm will play in 00:04:59").
// A screen reader reads that caption as the frame's name whenever it asks, but is told of a
// change only when it matters: when the alarm counted to changes, when the window is shown,
// and when the frame takes the focus. Told every second, it would speak every second.
class CountdownBox final : public QGroupBox
{
    Q_OBJECT

public:
    CountdownBox(const QString &caption, QWidget *parent);

    QString caption() const { return mCaption; }
    // Shows the caption counting down to alarmAt; tells a screen reader only when alarmAt moved
    // by more than a second from what it was last told.
    void setCaption(const QString &caption, const QDateTime &alarmAt);
    // Tells a screen reader the caption now.
    void announce();

signals:
    // Each time a screen reader was told.
    void announced(const QString &caption);

protected:
    void initStyleOption(QStyleOptionGroupBox *option) const override;

private:
    QString mCaption;
    QDateTime mAnnouncedAlarm;
};
