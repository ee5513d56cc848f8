// The page's GLUT: the toolkit calls the game makes beyond the window's size and the frame's
// end (LineLayer.cpp), answered on the page's own events and animation frames. The window is
// the canvas the page made; keys, buttons, the wheel and taps are heard on the page's window
// and handed to the game's callbacks with the toolkit's key codes; the idle callback runs
// every 4 ms while one is set, and a redisplay asked for draws at the browser's next animation
// frame, unless the page's Module.preMainLoop answers false (the page holds its frames then);
// Module.postMainLoop, where set, follows each frame drawn.
#include <GL/glut.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>

namespace {

void (*display)() = nullptr;
void (*idle)() = nullptr;
void (*keyboard)(unsigned char, int, int) = nullptr;
void (*special)(int, int, int) = nullptr;
void (*specialUp)(int, int, int) = nullptr;
void (*mouse)(int, int, int, int) = nullptr;
bool idling = false;      // the page's timer calls the idle callback
bool frameAsked = false;  // an animation frame will draw

// What the page hears, in zv_toolkit_event's kinds.
enum Event { KeyDown = 0, SpecialDown = 1, SpecialUp = 2, Button = 3 };

// Listeners on the page's window, ahead of the page's own elements. A key the toolkit names
// (arrows, function keys, page and edit keys, modifiers) is special; a plain key is its
// character as a US keyboard types it; others, and any key with Ctrl, Alt or Meta, are none.
// A button counts going down on the canvas and coming up anywhere; the wheel anywhere, and
// a tap on the canvas, are a button too. A key or button that reaches a callback has its default
// prevented; the wheel and touches are heard passively, as the browser hears them on a window.
EM_JS(void, hearPage, (), {
    var canvas = Module["canvas"];
    var named = { 8: 120, 46: 111, 37: 100, 38: 101, 39: 102, 40: 103, 33: 104, 34: 105, 36: 106, 35: 107, 45: 108,
                  16: 112, 17: 114, 18: 116 };
    var plain = [186, 187, 188, 189, 190, 191, 219, 220, 221, 222];
    function specialKey(code) { return code >= 112 && code <= 123 ? code - 111 : named[code] || 0; }
    function character(e) {
        var code = e.keyCode, shift = e.shiftKey, at = plain.indexOf(code);
        if (e.ctrlKey || e.altKey || e.metaKey) return 0;
        if (code >= 48 && code <= 57) return code;
        if (code >= 65 && code <= 90) return shift ? code : code + 32;
        if (code >= 96 && code <= 105) return code - 48;
        if (code >= 106 && code <= 111) return code - 64;
        if ([9, 13, 27, 32, 61].indexOf(code) >= 0) return code;
        if (at < 0) return 0;
        return (shift ? [58, 43, 60, 95, 62, 63, 123, 124, 125, 34] : [59, 61, 44, 45, 46, 47, 91, 47, 93, 39])[at];
    }
    function onKey(e, down) {
        var key = specialKey(e.keyCode), kind = 1;
        if (!key && down) key = character(e), kind = 0;
        if (key && _zv_toolkit_event(down ? kind : 2, key, 0, 0, 0)) e.preventDefault();
    }
    // Whether the game's mouse callback took it.
    function button(at, which, state) {
        var box = canvas.getBoundingClientRect();
        return _zv_toolkit_event(3, which, state, Math.round(at.clientX - box.left), Math.round(at.clientY - box.top));
    }
    function on(type, listener) { window.addEventListener(type, listener, true); }
    on("keydown", function (e) { onKey(e, true); });
    on("keyup", function (e) { onKey(e, false); });
    on("mousedown", function (e) { if (e.target === canvas && button(e, e.button, 0)) e.preventDefault(); });
    on("mouseup", function (e) { if (button(e, e.button, 1)) e.preventDefault(); });
    on("wheel", function (e) { button(e, e.deltaY > 0 ? 4 : 3, 0); });
    if ("ontouchstart" in document.documentElement) {
        on("touchstart", function (e) { if (e.target === canvas) button(e.changedTouches[0], 0, 0); });
        on("touchend", function (e) { if (e.target === canvas) button(e.changedTouches[0], 0, 1); });
    }
});

EM_JS(void, idleSoon, (), {
    setTimeout(function tick() {
        if (!ABORT && _zv_toolkit_idle()) setTimeout(tick, 4);
    }, 0);
});

EM_JS(void, frameSoon, (), {
    requestAnimationFrame(function () {
        if (ABORT) return;
        var draw = !Module["preMainLoop"] || Module["preMainLoop"]() !== false;
        _zv_toolkit_frame(draw);
        if (draw && Module["postMainLoop"]) Module["postMainLoop"]();
    });
});

}  // namespace

extern "C" {

// A key, button or tap the page heard: whether a callback took it.
EMSCRIPTEN_KEEPALIVE int zv_toolkit_event(int kind, int key, int state, int x, int y) {
    // Read before the call: a callback may set another in its place.
    const auto typed = keyboard;
    const auto pressed = special, released = specialUp;
    const auto clicked = mouse;
    switch (kind) {
        case KeyDown:
            if (typed) typed(static_cast<unsigned char>(key), x, y);
            return typed != nullptr;
        case SpecialDown:
            if (pressed) pressed(key, x, y);
            return pressed != nullptr;
        case SpecialUp:
            if (released) released(key, x, y);
            return released != nullptr;
        case Button:
            if (clicked) clicked(key, state, x, y);
            return clicked != nullptr;
        default:
            return 0;
    }
}

// The idle callback, if one is still set: whether the page calls again.
EMSCRIPTEN_KEEPALIVE int zv_toolkit_idle() {
    idling = idle != nullptr;
    if (idle) idle();
    return idling;
}

EMSCRIPTEN_KEEPALIVE void zv_toolkit_frame(int draw) {
    frameAsked = false;
    if (draw && display) display();
}

void glutInit(int*, char**) { hearPage(); }

void glutInitDisplayMode(unsigned int) {}

// The page made the canvas's WebGL surface before starting the program.
int glutCreateWindow(const char*) { return 1; }

void glutDisplayFunc(void (*callback)()) { display = callback; }

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) { keyboard = callback; }

void glutSpecialFunc(void (*callback)(int, int, int)) { special = callback; }

void glutSpecialUpFunc(void (*callback)(int, int, int)) { specialUp = callback; }

void glutMouseFunc(void (*callback)(int, int, int, int)) { mouse = callback; }

void glutIdleFunc(void (*callback)()) {
    idle = callback;
    if (idle && !idling) {
        idling = true;
        idleSoon();
    }
}

void glutPostRedisplay() {
    if (!display || frameAsked) return;
    frameAsked = true;
    frameSoon();
}

// The frames run on the page's events from here: main returns to the browser, the program
// stays.
void glutMainLoop() {
    glutPostRedisplay();
    emscripten_unwind_to_js_event_loop();
}

}  // extern "C"
