// The game's twelve sounds. The numbers are fixed: they index the file table.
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
