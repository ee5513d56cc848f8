// Placeholder: filled in by the session work.
#include "session/Star.h"

Star::Star() { reset(); }
void Star::reset() {}
void Star::scroll() {}
