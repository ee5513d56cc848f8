// The generator's score notation: note lines ("a4:2 c#5:1 r:2") and drum patterns
// ("x...x..."), turned into voices of a given instrument.
#pragma once

#include "soundgen/Synth.h"

#include <string>
#include <vector>

namespace soundgen {

// Notes: "a4:2 c#5:1 r:2" is A4 for two steps, C#5 for one, then a rest of two;
// "|" marks a bar line for the reader and is skipped.

double noteHz(const std::string& name);

struct Note {
    double hz;  // 0 = rest
    int step;   // first step
    int steps;  // how many steps it lasts
};

std::vector<Note> parseNotes(const std::string& text);

// One voice per note of the line, shaped like the given instrument.
std::vector<Voice> play(const std::string& line, double stepSeconds, const Voice& instrument,
                        double startSeconds = 0, double tail = 0);

void append(std::vector<Voice>& to, const std::vector<Voice>& more);

// Drums: "x" strikes on a step, "." is silent.
std::vector<Voice> drums(const std::string& pattern, double stepSeconds, const Voice& hit, double start);

}  // namespace soundgen
