// Recording fake of the GL, GLU and GLUT functions the game calls.
#include "FakeGL.h"

#include <GL/glu.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace fakegl {
namespace {

using Matrix = std::array<float, 16>;  // column-major, as GL keeps it

Matrix identity() {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Returns a times b, where the element at row and column sits at col * 4 + row. A point passed
// through the result meets b first and then a.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    return r;
}

// Everything the fake toolkit remembers, in one value, so that a reset is a single assignment. It
// mixes state that drawing depends on (matrices, colour, window) with the logs that tests read;
// clearing the logs leaves the state alone.
struct World {
    int time = 0;
    int width = 800, height = 600;
    GLenum matrixMode = GL_MODELVIEW;
    // Both stacks start with one matrix and are never popped below it, so back() is valid at any
    // time.
    std::vector<Matrix> modelview{identity()};
    std::vector<Matrix> projectionStack{identity()};
    // Model-view pushes less pops, counted apart from the stack's size, so a surplus pop shows as
    // a negative depth.
    int depth = 0;
    Colour colour;
    bool inBegin = false;
    std::vector<Primitive> primitives;
    std::vector<Colour> colourCalls;
    std::vector<std::string> calls;
    Projection projection;
    // When false the logs stop growing, but matrices, colour, window and clock go on changing as
    // usual.
    bool recording = true;
    int x = 0, y = 0;
    bool fullScreen = false;
    int screenWidth = 1024, screenHeight = 768;
    void (*windowStatus)(int) = nullptr;
    void (*joystick)(unsigned, int, int, int) = nullptr;
    int joystickPoll = -1;
    std::vector<JoystickReading> joysticks;
    std::vector<std::pair<void (*)(int), int>> timers;  // callback and value, not yet run
};


World& world() {
    static World w;
    return w;
}

void pollJoysticks() {
    World& w = world();
    if (!w.joystick) return;
    // Loops over a copy, since the callback may set new joystick readings while the loop runs.
    for (const JoystickReading& r : std::vector<JoystickReading>(w.joysticks)) w.joystick(r.buttons, r.x, r.y, r.z);
}

void log(const char* name) {
    if (world().recording) world().calls.emplace_back(name);
}

// The matrix that transform calls change. Any mode other than projection falls to the model-view
// stack. The reference lasts only until that stack is pushed or popped.
Matrix& current() {
    World& w = world();
    return w.matrixMode == GL_PROJECTION ? w.projectionStack.back() : w.modelview.back();
}

std::vector<Matrix>& currentStack() {
    World& w = world();
    return w.matrixMode == GL_PROJECTION ? w.projectionStack : w.modelview;
}

}  // namespace

// Also forgets registered callbacks, waiting timers and joysticks, and turns recording back on.
void reset() { world() = World{}; }
void setTime(int ms) { world().time = ms; }
// Wraps from the largest time to the smallest like the toolkit's 32-bit clock.
void advance(int ms) { world().time = static_cast<int>(static_cast<unsigned>(world().time) + static_cast<unsigned>(ms)); }
int time() { return world().time; }
// Changes only what glutGet answers; no callback is run, so a test that wants a reshape must call
// the shell's handler itself.
void setWindowSize(int width, int height) {
    world().width = width;
    world().height = height;
}

void setWindowPosition(int x, int y) {
    world().x = x;
    world().y = y;
}
int windowX() { return world().x; }
int windowY() { return world().y; }
bool fullScreen() { return world().fullScreen; }
void setScreenSize(int width, int height) {
    world().screenWidth = width;
    world().screenHeight = height;
}

void windowStatus(int status) {
    if (world().windowStatus) world().windowStatus(status);
}
// Replaces the whole device list. Nothing is reported until the next poll or a forced read.
void setJoysticks(std::vector<JoystickReading> devices) { world().joysticks = std::move(devices); }

// Runs every waiting timer once, whatever its delay, then reports the joysticks if a positive
// interval was asked for.
void poll() {
    // The list is taken out before any callback runs, so a timer that sets itself again waits for
    // the next poll instead of changing the list under the loop.
    const auto due = std::move(world().timers);
    world().timers.clear();
    for (const auto& [callback, value] : due) callback(value);
    if (world().joystickPoll > 0) pollJoysticks();
}

// Leaves this as the only device and polls at once, which runs the waiting timers too.
void joystick(unsigned buttons, int x, int y, int z) {
    setJoysticks({{buttons, x, y, z}});
    poll();
}
int joystickPollInterval() { return world().joystickPoll; }

void setRecording(bool on) { world().recording = on; }

// Matrices, colour, clock and window stay as they are. References handed out earlier by
// primitives(), colourCalls() or calls() now see empty lists, so copy what must survive.
void clearLog() {
    World& w = world();
    w.primitives.clear();
    w.colourCalls.clear();
    w.calls.clear();
}

const std::vector<Primitive>& primitives() { return world().primitives; }

// Returns copies, in drawing order, which a later clearLog does not touch.
std::vector<Primitive> primitives(GLenum mode) {
    std::vector<Primitive> out;
    for (const Primitive& p : world().primitives)
        if (p.mode == mode) out.push_back(p);
    return out;
}

const std::vector<Colour>& colourCalls() { return world().colourCalls; }
const std::vector<std::string>& calls() { return world().calls; }
std::size_t count(const std::string& name) {
    const auto& c = world().calls;
    return static_cast<std::size_t>(std::count(c.begin(), c.end(), name));
}
int matrixDepth() { return world().depth; }
Projection projection() { return world().projection; }

}  // namespace fakegl

using fakegl::world;

extern "C" {

// --- GL
void glBegin(GLenum mode) {
    fakegl::log("glBegin");
    auto& w = world();
    w.inBegin = true;
    if (!w.recording) return;
    fakegl::Primitive p;
    p.mode = mode;
    // The colour current at glBegin. Changes made between vertices show up in the primitive's list
    // of colours instead.
    p.colour = w.colour;
    w.primitives.push_back(p);
}

void glEnd(void) {
    fakegl::log("glEnd");
    world().inBegin = false;
}

void glVertex2f(GLfloat x, GLfloat y) {
    fakegl::log("glVertex2f");
    auto& w = world();
    const auto& m = w.modelview.back();
    // Points are recorded after the model-view matrix but before any projection, so tests read
    // them in the game's own units. The z terms drop out because z is zero.
    fakegl::Point p{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
    // The log may have been cleared since glBegin, which leaves no primitive to add to.
    if (!w.recording || w.primitives.empty()) return;
    w.primitives.back().vertices.push_back(p);
    // One colour for each vertex, so the two lists keep the same length.
    w.primitives.back().colours.push_back(w.colour);
}

void glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
    fakegl::log("glColor3ub");
    auto& w = world();
    w.colour = fakegl::Colour{r, g, b};
    if (w.recording) w.colourCalls.push_back(w.colour);
}

void glPushMatrix(void) {
    fakegl::log("glPushMatrix");
    auto& stack = fakegl::currentStack();
    // The new top starts as a copy of the old one, so transforms add to what was there and the pop
    // brings the old one back.
    stack.push_back(stack.back());
    if (world().matrixMode == GL_MODELVIEW) world().depth++;
}

void glPopMatrix(void) {
    fakegl::log("glPopMatrix");
    auto& stack = fakegl::currentStack();
    // The last matrix is kept even on a surplus pop, while the depth below still goes down and
    // records it.
    if (stack.size() > 1) stack.pop_back();
    if (world().matrixMode == GL_MODELVIEW) world().depth--;
}

void glLoadIdentity(void) {
    fakegl::log("glLoadIdentity");
    fakegl::current() = fakegl::identity();
}

void glMatrixMode(GLenum mode) {
    fakegl::log("glMatrixMode");
    world().matrixMode = mode;
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    fakegl::log("glTranslatef");
    fakegl::Matrix t = fakegl::identity();
    t[12] = x;
    t[13] = y;
    t[14] = z;
    // Multiplying on the right makes the latest call act on the vertices first, as in GL: after a
    // translate by 10 and a scale by 2, x = 1 is drawn at 1 * 2 + 10 = 12.
    fakegl::current() = fakegl::multiply(fakegl::current(), t);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    fakegl::log("glScalef");
    fakegl::Matrix s = fakegl::identity();
    s[0] = x;
    s[5] = y;
    s[10] = z;
    fakegl::current() = fakegl::multiply(fakegl::current(), s);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    fakegl::log("glRotatef");
    float len = std::sqrt(x * x + y * y + z * z);
    // An axis of no length gives no direction to turn about, so the matrix is left alone rather
    // than divided by zero.
    if (len == 0) return;
    x /= len;
    y /= len;
    z /= len;
    float a = angle * 3.14159265358979f / 180.0f;
    float c = std::cos(a), s = std::sin(a), t = 1 - c;
    // The rotation about the unit axis, stored by columns. For 90 degrees about z, r[0] is about
    // 0, r[1] is 1 and r[4] is -1, so the point (1, 0) goes to (0, 1): counter-clockwise.
    fakegl::Matrix r = fakegl::identity();
    r[0] = t * x * x + c;
    r[1] = t * x * y + s * z;
    r[2] = t * x * z - s * y;
    r[4] = t * x * y - s * z;
    r[5] = t * y * y + c;
    r[6] = t * y * z + s * x;
    r[8] = t * x * z + s * y;
    r[9] = t * y * z - s * x;
    r[10] = t * z * z + c;
    fakegl::current() = fakegl::multiply(fakegl::current(), r);
}

void glClear(GLbitfield) { fakegl::log("glClear"); }

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    fakegl::log("glViewport");
    auto& p = world().projection;
    p.viewportX = x;
    p.viewportY = y;
    p.viewportW = width;
    p.viewportH = height;
}

// --- GLU
void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
    fakegl::log("gluOrtho2D");
    // Only the bounds are noted; the projection matrix stays as it was, since recorded vertices do
    // not pass through it.
    auto& p = world().projection;
    p.left = left;
    p.right = right;
    p.bottom = bottom;
    p.top = top;
}

// --- GLUT
int glutGet(GLenum what) {
    fakegl::log("glutGet");
    switch (what) {
        case GLUT_ELAPSED_TIME: return world().time;
        case GLUT_WINDOW_WIDTH: return world().width;
        case GLUT_WINDOW_HEIGHT: return world().height;
        case GLUT_WINDOW_X: return world().x;
        case GLUT_WINDOW_Y: return world().y;
        case GLUT_SCREEN_WIDTH: return world().screenWidth;
        case GLUT_SCREEN_HEIGHT: return world().screenHeight;
        case GLUT_FULL_SCREEN: return world().fullScreen ? 1 : 0;
        // A query the fake does not model answers 0, and is still logged like the others.
        default: return 0;
    }
}

void glutSwapBuffers(void) { fakegl::log("glutSwapBuffers"); }
void glutPostRedisplay(void) { fakegl::log("glutPostRedisplay"); }
// The shell's callbacks are only noted: a test calls the shell's functions itself.
void glutDisplayFunc(void (*)(void)) { fakegl::log("glutDisplayFunc"); }
void glutIdleFunc(void (*)(void)) { fakegl::log("glutIdleFunc"); }
void glutKeyboardFunc(void (*)(unsigned char, int, int)) { fakegl::log("glutKeyboardFunc"); }
void glutSpecialFunc(void (*)(int, int, int)) { fakegl::log("glutSpecialFunc"); }
void glutSpecialUpFunc(void (*)(int, int, int)) { fakegl::log("glutSpecialUpFunc"); }

void glutWindowStatusFunc(void (*callback)(int)) {
    fakegl::log("glutWindowStatusFunc");
    world().windowStatus = callback;
}

void glutJoystickFunc(void (*callback)(unsigned, int, int, int), int pollInterval) {
    fakegl::log("glutJoystickFunc");
    world().joystick = callback;
    world().joystickPoll = pollInterval;
}

void glutTimerFunc(unsigned int, void (*callback)(int), int value) {
    fakegl::log("glutTimerFunc");
    // The delay is ignored: the callback waits for the next poll(), in the order the timers were
    // set.
    world().timers.emplace_back(callback, value);
}

void glutForceJoystickFunc(void) {
    fakegl::log("glutForceJoystickFunc");
    // Reports the devices now, whatever the poll interval, and runs no timers.
    fakegl::pollJoysticks();
}

void glutFullScreen(void) {
    fakegl::log("glutFullScreen");
    auto& w = world();
    // The window takes the screen's size and origin at once, and its former place is not kept.
    w.fullScreen = true;
    w.x = w.y = 0;
    w.width = w.screenWidth;
    w.height = w.screenHeight;
}

void glutLeaveFullScreen(void) {
    fakegl::log("glutLeaveFullScreen");
    // Size and position stay those of the full screen until the caller reshapes and moves the
    // window.
    world().fullScreen = false;
}

void glutReshapeWindow(int width, int height) {
    fakegl::log("glutReshapeWindow");
    auto& w = world();
    // Giving the window a size, or a position as below, also ends full screen.
    w.fullScreen = false;
    w.width = width;
    w.height = height;
}

void glutPositionWindow(int x, int y) {
    fakegl::log("glutPositionWindow");
    auto& w = world();
    w.fullScreen = false;
    w.x = x;
    w.y = y;
}

}  // extern "C"
