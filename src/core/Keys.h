// The key codes the game acts on, in the toolkit's numbering (GLUT's characters and
// special keys; the page's key handler sends the same numbers).
#pragma once

namespace keys {

constexpr unsigned char Enter = 13;
constexpr unsigned char Space = 32;

// Special keys (GLUT_KEY_*): the shell checks these against the toolkit's own header.
constexpr int F11 = 11;
constexpr int Left = 100;
constexpr int Up = 101;
constexpr int Right = 102;
constexpr int Down = 103;

}  // namespace keys

// Whether a special key went down or came up.
enum class KeyAction { Press, Release };
