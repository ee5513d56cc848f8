// The game's twelve sounds and their one table. The numbers are fixed: they index it.
#pragma once

#include <cstdint>

enum class SoundId : std::int32_t {
    PlayerShot = 0,
    PlayerExploded = 1,
    EnemyExploded = 2,
    BonusLife = 3,
    EndOfStage = 4,
    EnemyAttack = 5,
    KamikazeAttack = 6,
    KamikazeLaunched = 7,
    NewPlayer = 8,
    Opening = 9,
    GameOver = 10,
    Bgm = 11,
};

constexpr int soundCount = 12;

// Each sound's file name without ".wav", in SoundId order. The bank loads
// "Sounds/<name>.wav", the generator makes it (its designs follow this order) and the build
// lists the files it generates from these lines (cmake/Sounds.cmake reads this table).
inline constexpr const char* kSoundNames[soundCount] = {
    "player_shot",
    "player_exploded",
    "enemy_exploded",
    "bonus_life",
    "end_of_stage",
    "enemy_attack",
    "kamikaze_attack",
    "kamikaze_launched",
    "new_player",
    "opening",
    "game_over",
    "bgm",
};
