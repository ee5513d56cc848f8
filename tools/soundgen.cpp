// Placeholder: writes the twelve sound files (filled in by the sound work).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* names[] = {"player_shot", "player_exploded", "enemy_exploded", "bonus_life",
                           "end_of_stage", "enemy_attack", "kamikaze_attack", "kamikaze_launched",
                           "new_player", "opening", "game_over", "bgm"};
    std::string dir = argv[1];
    std::string mk = "mkdir -p '" + dir + "'";
    if (std::system(mk.c_str()) != 0) return 1;
    for (const char* n : names) {
        FILE* f = std::fopen((dir + "/" + n + ".wav").c_str(), "wb");
        if (f) std::fclose(f);
    }
    return 0;
}
