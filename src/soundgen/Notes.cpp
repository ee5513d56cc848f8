/*
 * Turns note lines and drum patterns into timed copies of a voice. play() has parseNotes() count
 * the steps and noteHz() find the pitches, then scales steps to seconds; drums() reads its pattern
 * directly.
 */
#include "soundgen/Notes.h"

#include <cmath>

namespace soundgen {

double noteHz(const std::string& name) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g from C
    int n = semis[name[0] - 'a'];
    std::size_t i = 1;
    if (name[i] == '#') n++, i++;
    if (name[i] == 'b') n--, i++;
    const int octave = std::stoi(name.substr(i));
    // Counts semitones from a4 at 440 Hz: c5 gives 0 + 12 * 6 - 69 = 3, about 523 Hz.
    return 440.0 * std::pow(2.0, (n + 12 * (octave + 1) - 69) / 12.0);
}

std::vector<Note> parseNotes(const std::string& text) {
    std::vector<Note> notes;
    int step = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(" |", pos);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty()) continue;
        const std::size_t colon = token.find(':');
        const int steps = std::stoi(token.substr(colon + 1));
        const std::string name = token.substr(0, colon);
        // A rest adds no note but still takes its steps, so "c5:1 r:2 e5:1" puts e5 at step 3.
        if (name != "r") notes.push_back({noteHz(name), step, steps});
        step += steps;
    }
    return notes;
}

std::vector<Voice> play(const std::string& line, double stepSeconds, const Voice& instrument,
                        double startSeconds, double tail) {
    std::vector<Voice> voices;
    for (const Note& n : parseNotes(line)) {
        Voice v = instrument;
        v.freq = n.hz;
        v.start = startSeconds + n.step * stepSeconds;
        // The tail lengthens a note without delaying the next, so neighbours overlap.
        v.length = n.steps * stepSeconds + tail;
        voices.push_back(v);
    }
    return voices;
}

void append(std::vector<Voice>& to, const std::vector<Voice>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<Voice> drums(const std::string& pattern, double stepSeconds, const Voice& hit, double start) {
    std::vector<Voice> voices;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Any other character is a silent step that still takes its time.
        if (pattern[i] != 'x') continue;
        Voice v = hit;
        v.start = start + i * stepSeconds;
        voices.push_back(v);
    }
    return voices;
}

}  // namespace soundgen
