// Colour fades: explosion debris fading out, an alien fading back in, captions fading in.
#pragma once

// How fast actors fade, in colour units per second.
constexpr float kFadePerSecond = 768;

// Moves each of the three components toward its target by `step` colour units, stopping
// at the target; true once all three are there.
inline bool fadeToward(float colour[3], const float target[3], float step) {
    bool done = true;
    for (int i = 0; i < 3; ++i) {
        if (colour[i] < target[i]) {
            const float raised = colour[i] + step;
            colour[i] = target[i] > raised ? raised : target[i];
        } else {
            const float lowered = colour[i] - step;
            colour[i] = target[i] < lowered ? lowered : target[i];
        }
        done = done && colour[i] == target[i];
    }
    return done;
}
