// The playing screen: score and stage counters, frame timing, held arrow keys,
// the formation's drift, the boundary lines, the HUD and the owned game objects.
#pragma once

#include "actors/Actor.h"
#include "session/OwnedList.h"

#include <cstdint>
#include <memory>

class AlienMissile;
class Alien;
class PlayerShip;
class TextLabel;
struct Star;

// Bits of GameSession::arrowKeys.
enum SessionKey : std::int32_t {
    KeyLeft = 1,
    KeyUp = 2,
    KeyRight = 4,
    KeyDown = 8,
};

class GameSession {
public:
    // Seeds the random generator and creates the two HUD labels; no GL or toolkit call.
    GameSession();
    // Deletes the ship, the HUD labels, then every list.
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Resets the session for a new game and starts the music if it is wanted.
    void newGame();

    // --- Frame update and input
    // Clears, advances or shows the report, draws, swaps, then replaces a lost ship;
    // false when the last ship is lost (the game is over).
    bool runFrame();
    // Enter, space, "m" and "p" during play; every other key is ignored.
    void keyPressed(unsigned char key);
    // Sets or clears the bit of a GLUT arrow key in arrowKeys.
    void setArrowKey(int key, bool released);
    // The SessionKey bit of a GLUT special key code; 0 for other keys.
    static std::int32_t arrowKeyBit(int key);
    void updatePlay();
    void drawPlay();
    void drawStageReport();
    // Steers the ship in play from the held arrows (not while paused).
    void steerShip();
    // Moves a ship gliding in from its icon: sideways to the centre, then up to its row.
    void glideEnteringShip();

    // --- Formation, reserve ships and waves
    // Moves the last reserve ship into play: placed at once, or gliding in from its icon.
    // False when the reserve is empty.
    bool takeNextShip(bool immediate);
    // Appends a reserve ship, its icon left of the others along the bottom edge.
    void appendReserveShip();
    // x of the ship centred on the window: its home on the player's row.
    static std::int32_t shipHomeX(const PlayerShip& ship);
    // Deletes the old aliens and builds the thirty of a new wave in list order.
    void buildFormation();
    // Places every alien at home and resets the wave's drift, timers, missiles and attack count.
    void startWave();
    // Puts the alien at its home position for the current drift.
    void placeInSlot(Alien& alien, bool resetColour);
    // One drift step every 500 ms (no move while paused); true when a step fell due.
    bool stepFormation();

    // --- Collisions and scoring
    // Destroys the first live alien the actor overlaps, scoring it when asked; true on a hit.
    bool hitAlien(const Actor& actor, bool scoring);
    // True (the ship is hit) when the missile overlaps the ship in play.
    bool missileHitsPlayer(const AlienMissile& missile);
    // Takes ownership of the missile; null is ignored.
    void addMissile(AlienMissile* missile);
    // The ship's explosion is over: it waits to be replaced.
    void playerExplosionEnded();
    // The ship's bottom-left corner, or (0, 0) without a ship.
    Vec2 playerPosition() const;
    // The current window width.
    static int windowWidth();

    // --- HUD, bonus ships and stage report
    void nextLevel();
    // Reprints the score and awards a bonus ship when the score passes the next mark.
    void updateScoreLabel();
    // Reprints "LEVEL n" right-aligned 10 units from the window's right edge.
    void updateLevelLabel();
    // Builds the six-line report, pays the accuracy bonus and waits for Enter.
    void showStageReport();

    // Adds points to the score; a sum past the counter's range wraps as it always has,
    // and is remembered so that a wrapped score is never kept as the high score.
    void addScore(std::uint32_t points);

    std::uint32_t score = 0;
    bool scoreWrapped = false;  // the score passed 4294967295 in this game
    std::uint32_t nextBonusScore = 0;
    std::uint32_t shotsFired = 0;
    std::uint32_t enemiesDestroyed = 0;
    std::uint8_t level = 0;
    bool shipEntering = false;
    bool stageReportShown = false;
    bool paused = false;
    bool musicOn = true;
    std::int64_t lastFrameTime = 0;  // elapsed ms of the previous frame
    float dt = 0;                    // seconds since the previous frame
    std::int32_t arrowKeys = 0;      // SessionKey bits
    bool playerDestroyed = false;
    std::uint32_t formationX = 32;
    std::int8_t formationStep = 1;
    std::int64_t nextFormationStepTime = 0;  // elapsed ms
    std::uint32_t formationMaxX = 0;
    std::int64_t nextAttackTime = 0;  // elapsed ms
    std::uint32_t bottomY = 0;
    std::uint32_t topY = 0;
    std::unique_ptr<TextLabel> scoreLabel;  // owned
    std::unique_ptr<TextLabel> levelLabel;  // owned
    std::unique_ptr<PlayerShip> playerShip;  // owned; null only after the last ship is lost
    OwnedList<Alien> aliens;                 // the formation, in creation order
    OwnedList<AlienMissile> missiles;
    OwnedList<PlayerShip> reserveShips;  // icons; the last one is used next
    OwnedList<Star> stars;
    OwnedList<TextLabel> reportLabels;
};

extern GameSession session;
