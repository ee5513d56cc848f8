// One playing frame's own work, timed the same way as a native program and as WebAssembly
// (under Node, the engine of the browser): the frame of BM_RunFrameFullFormation in
// session_bench.cpp, against the fake GL with its log off, without Google Benchmark (which
// has no WebAssembly build). bench/web_bench.py compiles it both ways and prints both.
#include "QuietGame.h"

#include "actors/Alien.h"

#include <chrono>
#include <climits>
#include <cstdio>

int main() {
    QuietGame game;
    game.session.arrowKeys = KeyRight;

    auto frames = [&game](int count) {
        bool alive = true;
        for (int i = 0; i < count; ++i) {
            game.session.nextAttackTime = INT_MAX;
            alive = game.frame() && alive;
        }
        return alive;
    };
    frames(2000);  // warm up (and let the engine compile the hot code)
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (!frames(20000)) std::puts("the game ended during the benchmark");
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = best < ns / 20000 ? best : ns / 20000;
    }
    std::printf("%.0f ns per frame, %zu aliens\n", best, game.session.aliens.size());
    return 0;
}
