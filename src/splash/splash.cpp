#include "splash/splash.h"

#include "platform/filesystem.h"
#include "platform/settingsstore.h"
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

using WindowHelpers::twips;

namespace {
constexpr int BandTwips = 300;
constexpr int CheckGapTwips = 20;
constexpr int LineTwips = 10000;

QFrame *makeLine(QWidget *parent, const QString &name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::NoFrame);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    line->setGeometry(0, 0, 0, 0);
    return line;
}
}

qint64 SteadyClock::msecs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A splash window: no border or caption bar, no task-bar button.
Splash::Splash(SettingsStore &settings, FileSystem &files, WindowPlacement &placement,
               QWidget *parent, std::shared_ptr<MonotonicClock> clock)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), mSettings(settings),
      mFiles(files), mPlacement(placement),
      mClock(clock ? std::move(clock) : std::make_shared<SteadyClock>())
{
    setObjectName(QStringLiteral("Splash"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(twips(4560), twips(3030));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);
    WindowHelpers::placeTwips(*Image1, 120, 240, 1215, 855);

    Check1 = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    QPalette checkPalette = Check1->palette();
    checkPalette.setColor(QPalette::Window, Qt::white);
    checkPalette.setColor(QPalette::Button, Qt::white);
    Check1->setPalette(checkPalette);
    Check1->setAutoFillBackground(true);
    WindowHelpers::placeTwips(*Check1, 120, 1200, 4215, 375);
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });

    Line1 = makeLine(this, QStringLiteral("Line1"));
    Line2 = makeLine(this, QStringLiteral("Line2"));
    Line3 = makeLine(this, QStringLiteral("Line3"));
    Line4 = makeLine(this, QStringLiteral("Line4"));
}

Splash::~Splash() = default;

bool Splash::showAgain() const
{
    // 0, nothing at all, or text that is not a number: the user never turned it off.
    bool isNumber = false;
    const double value =
        mSettings.read(SettingsKeys::ShowAgain, QStringLiteral("0")).trimmed().toDouble(&isNumber);
    return !isNumber || value == 0;
}

QString Splash::picturePath() const
{
    const QString folder = mFiles.besideProgram(QStringLiteral("Splash"));
    const QStringList names = mFiles.plainFiles(folder);
    if (names.isEmpty())
        return QString();
    return folder + QDir::separator() + names.first();
}

void Splash::SplashShow()
{
    if (!showAgain())
        return;
    const QString path = picturePath();
    if (path.isEmpty() || !mFiles.FileExists(path))
        return;
    // A file that is no picture gives no splash rather than an empty window.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    const QPixmap picture = QPixmap::fromImage(image);

    setWindowTitle(QStringLiteral("Vantrel"));
    Image1->move(0, 0);
    Image1->setPixmap(picture);
    Image1->resize(picture.size() / picture.devicePixelRatio());
    // The band below the picture carries the check box.
    Image1->resize(Image1->width(), Image1->height() + twips(BandTwips));
    setFixedSize(Image1->size());
    Check1->move(Check1->x(), Image1->height() - Check1->height() - twips(CheckGapTwips));
    Check1->raise();

    // The frame along the window's edges, one pixel wide; the long lines are cut by the window.
    const int widthTwips = Image1->width() * 15;
    const int heightTwips = Image1->height() * 15;
    Line1->setGeometry(0, 0, 1, twips(LineTwips));
    Line2->setGeometry(0, 0, twips(LineTwips), 1);
    Line3->setGeometry(twips(widthTwips - 10), 0, 1, twips(LineTwips));
    Line4->setGeometry(0, twips(heightTwips - 10), twips(LineTwips), 1);
    for (QFrame *line : {Line1, Line2, Line3, Line4})
        line->raise();

    WindowHelpers::CenterForm(mPlacement, *this);
    show();
    WindowHelpers::CenterForm(mPlacement, *this);
    WaitSeconds(ShowSeconds);
    hide();
}

void Splash::WaitSeconds(double seconds)
{
    const qint64 start = mClock->msecs();
    const auto span = qint64(seconds * 1000);
    for (qint64 elapsed = 0; elapsed < span; elapsed = mClock->msecs() - start) {
        QEventLoop loop;
        QTimer::singleShot(std::min(span - elapsed, qint64(mPollMs)), &loop, &QEventLoop::quit);
        // Entered while the program is quitting: nothing is left to wait for.
        if (loop.exec() < 0)
            break;
    }
}

void Splash::Check1_Click()
{
    mSettings.write(SettingsKeys::ShowAgain,
                    Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}
