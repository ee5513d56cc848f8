// The page's OpenGL 1.1: the fixed-function calls the game draws with (glBegin/glEnd with
// points, lines, strips, loops and filled shapes, colours, the two matrix stacks, the
// viewport, clearing) kept in a single vertex buffer for the frame and drawn on WebGL by one
// small shader program, in one draw call, when the frame is swapped. Every line and point
// becomes two triangles, so a line keeps its width however large the canvas is (browsers
// draw WebGL's own lines one pixel wide).
//
// The toolkit's window is the game's field (800 x 600, as glutInitWindowSize gave it): the
// game sees that size, sets its viewport and projection on it and draws in its units, while
// the canvas's drawing buffer, which the page sizes to the game's area in device pixels,
// receives the whole field, scaled. A line one unit wide is then `scale` device pixels wide.
// The few toolkit calls about the window's size and the frame's end are answered here.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>
#include <emscripten.h>
#include <emscripten/em_math.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Vertex {
    float x, y;             // in the field's window units, y up
    std::uint8_t rgba[4];
};
static_assert(sizeof(Vertex) == 12, "the shader reads 12 bytes a vertex");

// Column-major, as GL's.
struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Matrix times(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = sum;
        }
    return r;
}

// GL's own floor: 32 model-view and 2 projection matrices deep.
constexpr std::size_t kModelViewDepth = 32, kProjectionDepth = 2;

struct State {
    int fieldWidth = 800, fieldHeight = 600;
    std::vector<Matrix> modelView{Matrix{}}, projection{Matrix{}};
    std::vector<Matrix>* current = &modelView;
    float viewport[4] = {0, 0, 800, 600};
    float clearColour[4] = {0, 0, 0, 0};
    std::uint8_t colour[4] = {255, 255, 255, 255};
    float lineWidth = 1, pointSize = 1;
    GLenum primitive = 0;
    bool inside = false;  // between glBegin and glEnd
    Matrix toClip;        // projection x model-view, fixed from glBegin to glEnd
    std::vector<Vertex> shape;  // the vertices since glBegin, in window units
    std::vector<Vertex> frame;  // triangles of the frame so far
    bool cleared = false;
    double startMs = 0;  // when the window was sized, for the toolkit's elapsed time
};

State& gl() {
    static State state;
    return state;
}

// Scales by (sx, sy, sz), then moves by (tx, ty, tz).
Matrix scaleThenMove(float sx, float sy, float sz, float tx, float ty, float tz) {
    Matrix r;
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    r.m[12] = tx;
    r.m[13] = ty;
    r.m[14] = tz;
    return r;
}

float clampUnit(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

void emit(const Vertex& v, float x, float y) {
    gl().frame.push_back(Vertex{x, y, {v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]}});
}

void triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    gl().frame.push_back(a);
    gl().frame.push_back(b);
    gl().frame.push_back(c);
}

// A segment as a rectangle `width` units across, reaching half the width past each end so
// that the segments of a strip or loop meet without a notch at their corners.
void segment(const Vertex& a, const Vertex& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return;
    const float half = gl().lineWidth / 2;
    const float ux = dx / length * half, uy = dy / length * half;  // along, half a width
    emit(a, a.x - ux - uy, a.y - uy + ux);
    emit(a, a.x - ux + uy, a.y - uy - ux);
    emit(b, b.x + ux + uy, b.y + uy - ux);
    emit(a, a.x - ux - uy, a.y - uy + ux);
    emit(b, b.x + ux + uy, b.y + uy - ux);
    emit(b, b.x + ux - uy, b.y + uy + ux);
}

// A point as a square `pointSize` units wide, centred on it.
void dot(const Vertex& p) {
    const float h = gl().pointSize / 2;
    emit(p, p.x - h, p.y - h);
    emit(p, p.x + h, p.y - h);
    emit(p, p.x + h, p.y + h);
    emit(p, p.x - h, p.y - h);
    emit(p, p.x + h, p.y + h);
    emit(p, p.x - h, p.y + h);
}

void endShape() {
    const std::vector<Vertex>& v = gl().shape;
    const std::size_t n = v.size();
    switch (gl().primitive) {
        case GL_POINTS:
            for (const Vertex& p : v) dot(p);
            break;
        case GL_LINES:
            for (std::size_t i = 0; i + 1 < n; i += 2) segment(v[i], v[i + 1]);
            break;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            for (std::size_t i = 0; i + 1 < n; ++i) segment(v[i], v[i + 1]);
            if (gl().primitive == GL_LINE_LOOP && n > 2) segment(v[n - 1], v[0]);
            break;
        case GL_TRIANGLES:
            for (std::size_t i = 0; i + 2 < n; i += 3) triangle(v[i], v[i + 1], v[i + 2]);
            break;
        case GL_TRIANGLE_STRIP:
            for (std::size_t i = 0; i + 2 < n; ++i)
                if (i % 2 == 0)
                    triangle(v[i], v[i + 1], v[i + 2]);
                else
                    triangle(v[i + 1], v[i], v[i + 2]);
            break;
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            for (std::size_t i = 1; i + 1 < n; ++i) triangle(v[0], v[i], v[i + 1]);
            break;
        case GL_QUADS:
            for (std::size_t i = 0; i + 3 < n; i += 4) {
                triangle(v[i], v[i + 1], v[i + 2]);
                triangle(v[i], v[i + 2], v[i + 3]);
            }
            break;
        case GL_QUAD_STRIP:
            for (std::size_t i = 0; i + 3 < n; i += 2) {
                triangle(v[i], v[i + 1], v[i + 3]);
                triangle(v[i], v[i + 3], v[i + 2]);
            }
            break;
        default:
            break;
    }
}

// The frame's triangles onto the whole drawing buffer, the field's units mapped onto it; the
// program and its buffer are made at the first frame, on the canvas's WebGL context (the
// page makes it, with its attributes, before the program starts).
// Cleared first when the game cleared, in its clearing colour.
EM_JS(void, drawFrame, (const void* vertices, int count, float fieldWidth, float fieldHeight, int clear,
                        float red, float green, float blue, float alpha), {
    var d = Module["zvDraw"];
    var gl = d ? d.gl : Module["canvas"].getContext("webgl");
    if (!gl || gl.isContextLost()) return;
    if (!d) {
        var shader = function (type, text) {
            var s = gl.createShader(type);
            gl.shaderSource(s, text);
            gl.compileShader(s);
            return s;
        };
        var program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER,
            "attribute vec2 p;attribute vec4 c;uniform vec2 s;varying vec4 v;" +
            "void main(){gl_Position=vec4(p*s-1.0,0.0,1.0);v=c;}"));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
            "precision mediump float;varying vec4 v;void main(){gl_FragColor=v;}"));
        gl.bindAttribLocation(program, 0, "p");
        gl.bindAttribLocation(program, 1, "c");
        gl.linkProgram(program);
        d = Module["zvDraw"] = { gl: gl, program: program, buffer: gl.createBuffer(), scale: gl.getUniformLocation(program, "s") };
    }
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    if (clear) {
        gl.clearColor(red, green, blue, alpha);
        gl.clear(gl.COLOR_BUFFER_BIT);
    }
    if (!count) return;
    gl.useProgram(d.program);
    gl.uniform2f(d.scale, 2 / fieldWidth, 2 / fieldHeight);
    gl.bindBuffer(gl.ARRAY_BUFFER, d.buffer);
    gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(vertices, vertices + count * 12), gl.STREAM_DRAW);
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 12, 0);
    gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 12, 8);
    gl.drawArrays(gl.TRIANGLES, 0, count);
});

}  // namespace

extern "C" {

void glMatrixMode(GLenum mode) { gl().current = mode == GL_PROJECTION ? &gl().projection : &gl().modelView; }

void glLoadIdentity() { gl().current->back() = Matrix{}; }

void glPushMatrix() {
    std::vector<Matrix>& stack = *gl().current;
    if (stack.size() < (gl().current == &gl().projection ? kProjectionDepth : kModelViewDepth))
        stack.push_back(stack.back());
}

void glPopMatrix() {
    if (gl().current->size() > 1) gl().current->pop_back();
}

static void multiply(const Matrix& by) { gl().current->back() = times(gl().current->back(), by); }

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { multiply(scaleThenMove(1, 1, 1, x, y, z)); }

void glScalef(GLfloat x, GLfloat y, GLfloat z) { multiply(scaleThenMove(x, y, z, 0, 0, 0)); }

// GL's rotation by `angle` degrees about the axis (x, y, z), counter-clockwise looking down it.
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return;
    x /= length;
    y /= length;
    z /= length;
    // The browser's own sine and cosine: the page carries no copy of the C library's.
    const double radians = angle * 3.14159265358979 / 180;
    const auto c = static_cast<float>(emscripten_math_cos(radians)), s = static_cast<float>(emscripten_math_sin(radians));
    const float k = 1 - c;
    Matrix r;
    r.m[0] = x * x * k + c;
    r.m[1] = y * x * k + z * s;
    r.m[2] = x * z * k - y * s;
    r.m[4] = x * y * k - z * s;
    r.m[5] = y * y * k + c;
    r.m[6] = y * z * k + x * s;
    r.m[8] = x * z * k + y * s;
    r.m[9] = y * z * k - x * s;
    r.m[10] = z * z * k + c;
    multiply(r);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    if (left == right || bottom == top || zNear == zFar) return;  // GL refuses these
    multiply(scaleThenMove(static_cast<float>(2 / (right - left)), static_cast<float>(2 / (top - bottom)),
                           static_cast<float>(-2 / (zFar - zNear)), static_cast<float>(-(right + left) / (right - left)),
                           static_cast<float>(-(top + bottom) / (top - bottom)),
                           static_cast<float>(-(zFar + zNear) / (zFar - zNear))));
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
    glOrtho(left, right, bottom, top, -1, 1);
}

// In the window's units, which are the field's.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    gl().viewport[0] = static_cast<float>(x);
    gl().viewport[1] = static_cast<float>(y);
    gl().viewport[2] = static_cast<float>(width);
    gl().viewport[3] = static_cast<float>(height);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    const float c[4] = {clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha)};
    for (int i = 0; i < 4; ++i) gl().clearColour[i] = c[i];
}

// Clearing the colour wipes whatever the frame drew before it; the game draws no depth.
void glClear(GLbitfield mask) {
    if (!(mask & GL_COLOR_BUFFER_BIT)) return;
    gl().frame.clear();
    gl().cleared = true;
}

void glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {
    std::uint8_t* c = gl().colour;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
}

void glColor3ub(GLubyte red, GLubyte green, GLubyte blue) { glColor4ub(red, green, blue, 255); }

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    const auto byte = [](float v) { return static_cast<GLubyte>(clampUnit(v) * 255 + 0.5f); };
    glColor4ub(byte(red), byte(green), byte(blue), byte(alpha));
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { glColor4f(red, green, blue, 1); }

void glLineWidth(GLfloat width) {
    if (width > 0) gl().lineWidth = width;
}

void glPointSize(GLfloat size) {
    if (size > 0) gl().pointSize = size;
}

void glBegin(GLenum mode) {
    if (gl().inside) return;
    gl().inside = true;
    gl().primitive = mode;
    gl().shape.clear();
    gl().toClip = times(gl().projection.back(), gl().modelView.back());
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!gl().inside) return;
    const float* m = gl().toClip.m;
    const float* v = gl().viewport;
    // An orthographic projection leaves w at 1: the clip coordinates are the device's.
    const float clipX = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float clipY = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float clipW = m[3] * x + m[7] * y + m[11] * z + m[15];
    const float w = clipW == 0 ? 1 : clipW;
    const std::uint8_t* c = gl().colour;
    gl().shape.push_back(Vertex{(clipX / w + 1) / 2 * v[2] + v[0], (clipY / w + 1) / 2 * v[3] + v[1],
                                {c[0], c[1], c[2], c[3]}});
}

void glVertex2f(GLfloat x, GLfloat y) { glVertex3f(x, y, 0); }

void glVertex2i(GLint x, GLint y) { glVertex3f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0); }

void glEnd() {
    if (!gl().inside) return;
    endShape();
    gl().inside = false;
}

// --- The toolkit's window, which is the field.

void glutInitWindowSize(int width, int height) {
    gl().startMs = emscripten_get_now();
    if (width > 0 && height > 0) {
        gl().fieldWidth = width;
        gl().fieldHeight = height;
    }
}

int glutGet(GLenum what) {
    switch (what) {
        case GLUT_WINDOW_WIDTH:
        case GLUT_INIT_WINDOW_WIDTH:
            return gl().fieldWidth;
        case GLUT_WINDOW_HEIGHT:
        case GLUT_INIT_WINDOW_HEIGHT:
            return gl().fieldHeight;
        case GLUT_ELAPSED_TIME:
            return static_cast<int>(emscripten_get_now() - gl().startMs);
        default:
            return 0;
    }
}

// The field never changes size: the game hears it once, as it asks.
void glutReshapeFunc(void (*reshape)(int, int)) {
    if (reshape) reshape(gl().fieldWidth, gl().fieldHeight);
}

void glutSwapBuffers() {
    State& s = gl();
    drawFrame(s.frame.data(), static_cast<int>(s.frame.size()), static_cast<float>(s.fieldWidth),
              static_cast<float>(s.fieldHeight), s.cleared ? 1 : 0, s.clearColour[0], s.clearColour[1],
              s.clearColour[2], s.clearColour[3]);
    s.frame.clear();
    s.cleared = false;
}

}  // extern "C"
