// The playing screen: score and stage counters, frame timing, held arrow keys,
// the formation's drift, the boundary lines, the HUD and the owned game objects.
// Update.cpp advances it a frame; GameSession.cpp makes it and starts a game; Formation.cpp
// (waves, drift, reserve ships), Scoring.cpp (collisions, counters), Hud.cpp (captions, the
// stage report) and StateHashing.cpp hold the rest; draw/SessionDraw.cpp draws it.
#pragma once

#include "actors/Arena.h"
#include "core/Frame.h"
#include "core/Keys.h"
#include "session/OwnedList.h"
#include "session/Star.h"

#include <cstdint>
#include <memory>
#include <vector>

class AlienMissile;
class Alien;
class PlayerShip;
class TextLabel;

// Bits of GameSession::arrowKeys.
enum SessionKey : std::int32_t {
    KeyLeft = 1,
    KeyUp = 2,
    KeyRight = 4,
    KeyDown = 8,
};

class GameSession : public Arena {
public:
    GameSession();
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Resets the session for a new game in the frame's window at the frame's time and
    // starts the music if it is wanted.
    void newGame(const Frame& frame);

    // --- Frame update and input
    // Advances play by the frame (or only the stars and a gliding ship while the stage
    // report shows), then replaces a lost ship; false when the last ship is lost (the
    // game is over). Draws nothing.
    bool update(const Frame& frame);
    // Enter, space, "m" and "p" during play, at the frame's time; every other key is ignored.
    void keyPressed(unsigned char key, const Frame& frame);
    void setArrowKey(int key, KeyAction action);
    // The SessionKey bit of a special key code; 0 for other keys.
    static std::int32_t arrowKeyBit(int key);

    // --- Formation, reserve ships and waves
    // Moves the last reserve ship into play: placed at once, or gliding in from its icon.
    // False when the reserve is empty.
    bool takeNextShip(bool immediate);
    // Appends a reserve ship, its icon left of the others along the bottom edge.
    void appendReserveShip();
    // x of the ship centred on the window: its home on the player's row.
    std::int32_t shipHomeX(const PlayerShip& ship) const;
    // Deletes the old aliens and builds the thirty of a new wave in list order.
    void buildFormation();
    // Places every alien at home and resets the wave's drift, timers, missiles and attack count.
    void startWave();
    // The drift at its start: the formation at the left, stepping right. Every game starts
    // so, whatever the last one left: a recorded game must start alike in a fresh program.
    void resetDrift();
    // One drift step every 500 ms (no move while paused); true when a step fell due.
    bool stepFormation();

    // --- The play around the actors (Arena)
    bool hitAlien(const Actor& actor, bool scoring, const Frame& frame) override;
    void placeInSlot(Alien& alien, bool resetColour, const Frame& frame) override;
    void addMissile(std::unique_ptr<AlienMissile> missile) override;
    void playerExplosionEnded() override;
    Vec2 playerPosition() const override;
    void attackBegan() override { attackingCount += 1; }
    void attackEnded() override { attackingCount -= 1; }
    // True (the ship is hit) when the missile overlaps the ship in play.
    bool missileHitsPlayer(const AlienMissile& missile);

    // --- HUD, bonus ships and stage report
    void nextLevel();
    // Reprints the score and awards a bonus ship when the score passes the next mark.
    void updateScoreLabel();
    // Reprints "LEVEL n" right-aligned 10 units from the window's right edge.
    void updateLevelLabel();
    // The free place in the band above the field, between the score and the level, where
    // nothing of the HUD is drawn: its middle's x and the line the captions there sit on.
    float hudGapMiddle() const;
    float hudBaseline() const { return static_cast<float>(frame.topY + 10); }
    // Builds the six-line report, pays the accuracy bonus and waits for Enter.
    void showStageReport();

    // Adds points to the score. A sum past the counter's range wraps, because the rules say
    // so (a recorded game must play alike in every version of these rules); the wrap is
    // remembered so that a wrapped score is never kept as the high score.
    void addScore(std::uint32_t points);

    // A fingerprint of everything play reads (StateHashing.cpp gives the order), with the
    // random source's state: two runs of a replay agree while their hashes do.
    std::uint64_t stateHash(const Random& random) const;

    std::uint32_t score = 0;
    bool scoreWrapped = false;  // the score passed 4294967295 in this game
    std::uint32_t nextBonusScore = 0;
    std::uint32_t shotsFired = 0;
    std::uint32_t enemiesDestroyed = 0;
    bool shipEntering = false;
    bool stageReportShown = false;
    bool paused = false;
    bool musicOn = true;
    std::int64_t startTime = 0;  // the game's time when this game started
    // The frame being played: its time, step and window as the game read them at the start
    // of newGame, update and every key, the motion time the update takes from them, and the
    // one place the field's lines and the level are kept (this session the actors' arena).
    Frame frame;
    std::int32_t arrowKeys = 0;      // SessionKey bits
    bool playerDestroyed = false;
    std::uint8_t attackingCount = 0;  // aliens on an attack run
    std::uint32_t formationX = 32;
    std::int8_t formationStep = 1;
    std::int64_t nextFormationStepTime = 0;  // elapsed ms
    std::uint32_t formationMaxX = 0;
    std::int64_t nextAttackTime = 0;  // elapsed ms
    std::unique_ptr<TextLabel> scoreLabel;
    std::unique_ptr<TextLabel> levelLabel;
    std::unique_ptr<PlayerShip> playerShip;  // null only after the last ship is lost
    OwnedList<Alien> aliens;                 // the formation, in creation order
    OwnedList<AlienMissile> missiles;
    OwnedList<PlayerShip> reserveShips;  // icons; the last one is used next
    std::vector<Star> stars;  // by value: every frame moves each one
    OwnedList<TextLabel> reportLabels;

private:
    // Takes the frame's time, window and services as the one being played.
    void enter(const Frame& in);
    void updatePlay();
    // Steers the ship in play from the held arrows (not while paused).
    void steerShip();
    // Moves a ship gliding in from its icon: sideways to the centre, then up to its row.
    void glideEnteringShip();
    // Starts an attack run of a random alien when one is due.
    void launchAttack();
};
