#pragma once

#include <QString>

// Where an error report says it happened. Users quote these texts in support mail, so they keep
// the names the program's first release gave them, whatever the code is called today. Adding a
// reminder and choosing the sound file have nothing of their own that can fail today (the
// editor's save reports as Form3); their texts are kept for when they do.
namespace ErrorLocation {
inline const QString SelectNextReminder = QStringLiteral("Form1.GetLatestReminder");
inline const QString ReloadReminders = QStringLiteral("Form1.listReminders");
inline const QString AddReminder = QStringLiteral("Form1.PushButton1_Click");
inline const QString DeleteReminder = QStringLiteral("Form1.PushButton2_Click");
inline const QString EditReminder = QStringLiteral("Form1.PushButton3_Click");
inline const QString TestSound = QStringLiteral("Form1.PushButton4_Click");
inline const QString ChangeSound = QStringLiteral("Form1.PushButton5_Click");
inline const QString LoadSample = QStringLiteral("Form1.PushButton6_Click");
inline const QString CountdownTick = QStringLiteral("Form1.Timer1");
inline const QString SnoozeTick = QStringLiteral("Form1.Timer2");
inline const QString SaveReminder = QStringLiteral("Form3.PushButton1_Click");
} // namespace ErrorLocation
