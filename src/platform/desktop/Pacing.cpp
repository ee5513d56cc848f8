// The desktop's paced frames: vertical sync asked for through GLX (the swap-interval call
// looked up at run time: drivers offer it under one of three names, or not at all), and a
// timer that posts each redisplay at the frame's due time.
#include "platform/desktop/Pacing.h"
#include "platform/Platform.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Pacer {
    bool (*still)() = nullptr;
    bool shown = true;
    int fps = kUnsyncedFps;        // frames a second while the screen moves
    bool checkingSync = false;     // vertical sync was granted: is the swap waiting for it?
    std::int64_t dueUs = 0;        // when the next frame is due, on the steady clock
    std::int64_t countSinceUs = 0; // the start of the second whose moving frames are counted
    int counted = 0;
};
Pacer pacer;

std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

bool extensionOffered(const char* extensions, const char* name) {
    if (!extensions) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

// Asks the driver to swap at the display's vertical blank; true when it says yes.
bool askForVerticalSync() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    const auto lookUp = [](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); };
    if (extensionOffered(extensions, "GLX_EXT_swap_control")) {
        if (auto set = reinterpret_cast<void (*)(Display*, GLXDrawable, int)>(lookUp("glXSwapIntervalEXT"))) {
            set(display, drawable, 1);
            return true;
        }
    }
    if (extensionOffered(extensions, "GLX_MESA_swap_control")) {
        if (auto set = reinterpret_cast<int (*)(unsigned)>(lookUp("glXSwapIntervalMESA"))) return set(1) == 0;
    }
    if (extensionOffered(extensions, "GLX_SGI_swap_control")) {
        if (auto set = reinterpret_cast<int (*)(int)>(lookUp("glXSwapIntervalSGI"))) return set(1) == 0;
    }
    return false;
}

bool unpaced() {
    const char* value = std::getenv("ZV_UNPACED");
    return value && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// A driver may grant vertical sync and still not wait for it (a virtual display has no
// blank to wait for). With it granted the pace is only capped at kMostFps, and the swap
// sets it; if a second of moving frames comes out faster than any common display, the swap
// is not waiting and the frames are paced at kUnsyncedFps instead.
void checkSync(std::int64_t now) {
    if (now - pacer.countSinceUs < 1000000) {
        pacer.counted += 1;
        return;
    }
    if (pacer.counted > 200) {
        pacer.fps = kUnsyncedFps;
        pacer.checkingSync = false;
    } else if (pacer.counted >= 30) {
        pacer.checkingSync = false;  // the swap waits: the display sets the pace
    }
    pacer.countSinceUs = now;
    pacer.counted = 0;
}

void onFrameDue(int) {
    glutPostRedisplay();
    const std::int64_t now = nowUs();
    const bool still = !pacer.shown || (pacer.still && pacer.still());
    if (pacer.checkingSync) {
        if (still)
            pacer.countSinceUs = 0;  // only moving frames tell
        else if (pacer.countSinceUs == 0)
            pacer.countSinceUs = now;
        else
            checkSync(now);
    }
    const std::int64_t interval = 1000000 / (still ? kStillFps : pacer.fps);
    // Late by more than a frame (a slow frame, a stopped process): the pace starts again
    // from now rather than catching up with a burst.
    pacer.dueUs = pacer.dueUs + interval < now ? now + interval : pacer.dueUs + interval;
    // Still, the next frame comes no later than the still pace allows: a screen that just
    // became still does not wait out a moving frame's due time, nor the other way round.
    if (pacer.dueUs > now + interval) pacer.dueUs = now + interval;
    const std::int64_t waitUs = pacer.dueUs - now;
    glutTimerFunc(static_cast<unsigned>((waitUs + 999) / 1000), onFrameDue, 0);
}

}  // namespace

void noteWindowShown(bool shown) { pacer.shown = shown; }

void paceFrames(bool (*still)()) {
    if (unpaced()) return;
    pacer.still = still;
    if (askForVerticalSync()) {
        pacer.fps = kMostFps;
        pacer.checkingSync = true;
    }
    glutIdleFunc(nullptr);
    pacer.dueUs = nowUs();
    glutTimerFunc(0, onFrameDue, 0);
}

}  // namespace platform
