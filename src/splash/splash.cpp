/*
 * Shows the start-up picture in a borderless splash window for a fixed time, then hides it again.
 * The constructor builds the picture label, the check box and four frame lines, with the lines at
 * zero size. showSplash reads the first file of the Splash folder beside the program and sizes the
 * window to the picture plus a band. It then moves the box and the lines to the window's edges and
 * waits through waitSeconds. The wait runs short event loops timed by the clock passed in, so a
 * test clock can drive it and wall-clock changes do not affect it. Ticking the box writes the
 * preference that showSplash checks first at the next start.
 */
#include "splash/splash.h"

#include "platform/filesystem.h"
#include "platform/formlayout.h"
#include "platform/preferences.h"
#include "platform/windowhelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <chrono>

using FormLayout::pixels;

namespace {
// The band below the picture, the check box's gap above the bottom edge, and the length of
// the frame's lines, which the window cuts.
constexpr int BandHeight = 300;
constexpr int CheckGap = 20;
constexpr int LineLength = 10000;

QFrame *makeLine(QWidget *parent, const QString &name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::NoFrame);
    QPalette palette = line->palette();
    // The background is painted in the text colour, so the frame shows as a solid line in the
    // foreground colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    // It stays invisible until showSplash gives it a size.
    line->setGeometry(0, 0, 0, 0);
    return line;
}
} // namespace

qint64 SteadyClock::msecs() const
{
    // steady_clock never goes back, so the difference between two readings is the time elapsed
    // even when the wall clock is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A splash window: no border or caption bar, no task-bar button.
Splash::Splash(SettingsStore &settings, FileSystem &files, WindowPlacement &placement, QWidget *parent,
               std::shared_ptr<MonotonicClock> clock)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      mSettings(settings),
      mFiles(files),
      mPlacement(placement),
      mClock(clock ? std::move(clock) : std::make_shared<SteadyClock>())
{
    setObjectName(QStringLiteral("Splash"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    // showSplash replaces this size with the picture's size through setFixedSize.
    resize(pixels(4560), pixels(3030));

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictureLabel->setScaledContents(false);
    FormLayout::place(*pictureLabel, 120, 240, 1215, 855);

    hideNextTimeBox = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    hideNextTimeBox->setObjectName(QStringLiteral("hideNextTimeBox"));
    hideNextTimeBox->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    QPalette checkPalette = hideNextTimeBox->palette();
    checkPalette.setColor(QPalette::Window, Qt::white);
    checkPalette.setColor(QPalette::Button, Qt::white);
    hideNextTimeBox->setPalette(checkPalette);
    hideNextTimeBox->setAutoFillBackground(true);
    FormLayout::place(*hideNextTimeBox, 120, 1200, 4215, 375);
    // Unlike toggled, clicked is not emitted by setChecked, so only a user's click writes the
    // preference.
    connect(hideNextTimeBox, &QCheckBox::clicked, this, [this] { hideNextTimeToggled(); });

    line1 = makeLine(this, QStringLiteral("line1"));
    line2 = makeLine(this, QStringLiteral("line2"));
    line3 = makeLine(this, QStringLiteral("line3"));
    line4 = makeLine(this, QStringLiteral("line4"));
}

Splash::~Splash() = default;

QString Splash::picturePath() const
{
    // An empty path comes back when the folder holds no plain files; "first" is whatever order
    // plainFiles gives.
    const QString folder = mFiles.besideProgram(QStringLiteral("Splash"));
    const QStringList names = mFiles.plainFiles(folder);
    if (names.isEmpty())
        return QString();
    return folder + QDir::separator() + names.first();
}

void Splash::showSplash()
{
    if (!Preferences(mSettings).showSplashAgain())
        return;
    const QString path = picturePath();
    if (path.isEmpty() || !mFiles.fileExists(path))
        return;
    // A file that is no picture gives no splash rather than an empty window.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    const QPixmap picture = QPixmap::fromImage(image);

    setWindowTitle(QStringLiteral("Vantrel"));
    pictureLabel->move(0, 0);
    pictureLabel->setPixmap(picture);
    // Dividing by the device pixel ratio gives logical pixels: on a 2x screen an 800x600 picture
    // gives a 400x300 label.
    pictureLabel->resize(picture.size() / picture.devicePixelRatio());
    // The band below the picture carries the check box.
    pictureLabel->resize(pictureLabel->width(), pictureLabel->height() + pixels(BandHeight));
    // The window is exactly the label's size, so the lines placed at width-1 and height-1 fall on
    // its last pixels.
    setFixedSize(pictureLabel->size());
    // The box keeps its x from the constructor, and its bottom edge is put the scaled CheckGap
    // above the window's bottom.
    hideNextTimeBox->move(hideNextTimeBox->x(), pictureLabel->height() - hideNextTimeBox->height() - pixels(CheckGap));
    // The label spans the whole window, so the box must be drawn above it.
    hideNextTimeBox->raise();

    // The frame on the window's outermost pixels; the long lines are cut by the window.
    line1->setGeometry(0, 0, 1, pixels(LineLength));
    line2->setGeometry(0, 0, pixels(LineLength), 1);
    line3->setGeometry(pictureLabel->width() - 1, 0, 1, pixels(LineLength));
    line4->setGeometry(0, pictureLabel->height() - 1, pixels(LineLength), 1);
    for (QFrame *line : {line1, line2, line3, line4})
        line->raise();

    // The window is centred both before and after show, so its position also takes in any geometry
    // it gets on being shown.
    WindowHelpers::centerWindow(mPlacement, *this);
    show();
    WindowHelpers::centerWindow(mPlacement, *this);
    // The caller waits here, but events keep running, so the window paints and the box can be
    // clicked during the wait.
    waitSeconds(ShowSeconds);
    hide();
}

void Splash::waitSeconds(double seconds)
{
    const qint64 start = mClock->msecs();
    // For example, 4 seconds gives 4000 ms, which is about 80 passes at the default 50 ms poll.
    const auto span = qint64(seconds * 1000);
    // elapsed is read again from the clock after each pass, so a timer that fires early or late
    // changes only the number of passes, not the total wait.
    for (qint64 elapsed = 0; elapsed < span; elapsed = mClock->msecs() - start) {
        QEventLoop loop;
        // The min keeps the last pass from running over: with 3980 of 4000 ms elapsed, it waits
        // only 20 ms.
        QTimer::singleShot(std::min(span - elapsed, qint64(mPollMs)), &loop, &QEventLoop::quit);
        // Entered while the program is quitting: nothing is left to wait for.
        if (loop.exec() < 0)
            break;
    }
}

void Splash::hideNextTimeToggled()
{
    // An unticked box means the splash shows again.
    Preferences(mSettings).setShowSplashAgain(!hideNextTimeBox->isChecked());
}
