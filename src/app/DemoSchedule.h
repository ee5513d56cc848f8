// When the title's demo shows: after kDemoIdleMs on the title with no press, for as long as
// its Demo plays, and ended at once by any press.
#pragma once

#include "replay/Replay.h"

#include <cstdint>
#include <memory>
#include <optional>

class Demo;

class DemoSchedule {
public:
    DemoSchedule();
    ~DemoSchedule();
    DemoSchedule(const DemoSchedule&) = delete;
    DemoSchedule& operator=(const DemoSchedule&) = delete;

    // The replay the demo plays from now on; none: the title shows no demo.
    void offer(std::optional<replay::Replay> replay);

    enum class Step { Title, Started, Showing, Ended };
    // The title's frame at `now`: the demo shown advances (Showing) or is over (Ended);
    // else, when `on`, it starts (Started) once the title has been idle long enough.
    Step update(std::int64_t now, bool on);
    // A press on the title at `now`: the idle count starts again; true when it ended the demo.
    bool pressed(std::int64_t now);
    // A fresh title, or a game starting: no demo, the idle count from the title's next frame.
    void reset();

    const Demo* showing() const { return demo.get(); }

private:
    std::optional<replay::Replay> replay;
    std::unique_ptr<Demo> demo;
    std::optional<std::int64_t> idleSince;  // the last press, or the title's first frame
};
