// The entry point the program resolves when it loads the sound module.
#include "platform/sound/qtmediaplayer.h"

extern "C" Q_DECL_EXPORT MediaPlayer *vantrelCreateMediaPlayer()
{
    return new QtMediaPlayer;
}
