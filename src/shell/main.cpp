// Zolga Virade: opens the window, starts the sounds and hands control to GLUT.
#include "shell/Platform.h"
#include "shell/ScreenList.h"
#include "shell/Shell.h"
#include "sound/SoundBank.h"

#include <GL/glut.h>

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(800, 600);
    glutCreateWindow("Zolga Virade");

    // Callbacks attach to the current window, so the window has to exist first.
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutIdleFunc(onIdle);
    glutKeyboardFunc(onKeyboard);
    glutSpecialFunc(onSpecialDown);
    glutSpecialUpFunc(onSpecialUp);

    platform::prepareSounds();
    // glutInit() has already taken the options it recognises out of argv.
    soundBank.loadAll(&argc, argv);
    soundBank.play(SoundId::Opening, false);
    buildTitleScreen();

    // On the desktop, quitting leaves through std::exit() inside a key callback.
    glutMainLoop();
    return 0;
}
