// A small recording fake of the GL, GLU and GLUT calls the game makes.
// Unit tests link it in place of the real libraries: the clock and the window
// size are set by the test, and every drawing call lands in a log that the
// test reads back in the game's own terms (primitives, vertices, colours).
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace fakegl {

struct Colour {
    unsigned char r = 255, g = 255, b = 255;
    bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Point {
    float x = 0, y = 0;
};

// One glBegin/glEnd group. Vertices are in window units: the model-view
// transform in force at each glVertex has been applied.
struct Primitive {
    GLenum mode = 0;
    std::vector<Point> vertices;
    std::vector<Colour> colours;  // the current colour at each vertex
    Colour colour;                // the current colour at glBegin
};

// Restores a fresh state: clock 0, window 800 x 600, empty log, identity matrices.
void reset();

// The GLUT clock (GLUT_ELAPSED_TIME) and window size (GLUT_WINDOW_WIDTH/HEIGHT).
void setTime(int ms);
void advance(int ms);  // wraps past the largest int to the smallest, as the toolkit's clock does
int time();
void setWindowSize(int width, int height);

// The window's place and the screen size (GLUT_WINDOW_X/Y, GLUT_SCREEN_WIDTH/HEIGHT); the
// window takes the screen's size in glutFullScreen and leaves it in glutReshapeWindow.
// GLUT_FULL_SCREEN answers fullScreen().
void setWindowPosition(int x, int y);
int windowX();
int windowY();
bool fullScreen();
void setScreenSize(int width, int height);

// Calls what the game registered with glutWindowStatusFunc (nothing when it registered nothing).
void windowStatus(int status);

// The joysticks that answer a poll, one reading each in the order of their devices: like
// freeglut, a poll calls the joystick callback once a device, with no device number, and
// a device missing here (unplugged) is not called for at all.
struct JoystickReading {
    unsigned buttons = 0;
    int x = 0, y = 0, z = 0;
};
void setJoysticks(std::vector<JoystickReading> devices);
// One poll interval of the toolkit's main loop: the timers pending at its start run (once
// each, as glutTimerFunc's do), then the toolkit's own joystick poll when glutJoystickFunc
// was given an interval above 0. glutForceJoystickFunc polls the devices at once.
void poll();
// One pad that reports this reading, and one poll.
void joystick(unsigned buttons, int x, int y, int z);
int joystickPollInterval();  // as registered; -1 before glutJoystickFunc

// Forgets what was drawn but keeps the clock, the window and the matrices.
void clearLog();

// Stops (false) or resumes (true) logging calls, primitives and colours; the clock, the
// window and the matrices keep working. For benchmarks and allocation checks; reset() resumes.
void setRecording(bool on);

const std::vector<Primitive>& primitives();
// Primitives of one mode only (GL_LINE_LOOP, GL_LINES, GL_POINTS, ...).
std::vector<Primitive> primitives(GLenum mode);
const std::vector<Colour>& colourCalls();  // every glColor3ub, in order

// Every call that reached the fake, by name, in order ("glBegin", "glutSwapBuffers", ...).
const std::vector<std::string>& calls();
std::size_t count(const std::string& name);

int matrixDepth();  // model-view pushes minus pops since reset

struct Projection {
    int viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
};
Projection projection();

}  // namespace fakegl
