"""The page's sounds on Web Audio, heard where the browser plays them: each sound started holds
the samples of the file the build writes (build/Sounds/), at its rate; it reaches the output
at the listener's gain, 0.3; the title's opening plays once, the music loops from the start
of a game, m stops it, and m again plays it once."""

import os
import sys
import wave
from array import array

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402

# Every buffer source started: its samples (as 16-bit values, summed), rate and loop, the
# product of the gains on each path from it to the output, and whether it was stopped.
PROBE = """
window.__zvStarted = [];
(function () {
  var out = new WeakMap(), sums = new WeakMap();
  var connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (to) {
    if (!out.has(this)) out.set(this, []);
    out.get(this).push(to);
    return connect.apply(this, arguments);
  };
  var disconnect = AudioNode.prototype.disconnect;
  AudioNode.prototype.disconnect = function (from) {
    if (from === undefined) out.delete(this);
    else out.set(this, (out.get(this) || []).filter(function (to) { return to !== from; }));
    return disconnect.apply(this, arguments);
  };
  function levels(node) {
    if (node instanceof AudioDestinationNode) return [1];
    var own = node instanceof GainNode ? node.gain.value : 1, found = [];
    (out.get(node) || []).forEach(function (to) {
      levels(to).forEach(function (level) { found.push(own * level); });
    });
    return found;
  }
  var start = AudioBufferSourceNode.prototype.start, stop = AudioBufferSourceNode.prototype.stop;
  AudioBufferSourceNode.prototype.start = function () {
    var b = this.buffer;
    if (b && !sums.has(b)) {
      var samples = b.getChannelData(0), sum = 0;
      for (var i = 0; i < samples.length; ++i) sum += Math.round(samples[i] * 32768);
      sums.set(b, sum);
    }
    this.__zvRecord = { frames: b ? b.length : 0, rate: b ? b.sampleRate : 0, sum: b ? sums.get(b) : null,
                        loop: this.loop, pitch: this.playbackRate.value, levels: levels(this), stopped: false };
    __zvStarted.push(this.__zvRecord);
    return start.apply(this, arguments);
  };
  AudioBufferSourceNode.prototype.stop = function () {
    if (this.__zvRecord) this.__zvRecord.stopped = true;
    return stop.apply(this, arguments);
  };
})();
"""


def wav(build, name):
    """The file's frame count, rate and the sum of its samples."""
    with wave.open(os.path.join(build, "Sounds", name + ".wav"), "rb") as f:
        check(f.getnchannels() == 1 and f.getsampwidth() == 2, "%s.wav is not 16-bit mono" % name)
        samples = array("h", f.readframes(f.getnframes()))
        if sys.byteorder == "big":
            samples.byteswap()
        return f.getnframes(), f.getframerate(), sum(samples)


def test(folder, build):
    opening, music = wav(build, "opening"), wav(build, "bgm")
    with webpage.Page(folder, probes=[PROBE]) as page:
        def started(sound, **kind):
            return [s for s in page.js("return __zvStarted;")
                    if (s["frames"], s["rate"], s["sum"]) == sound and all(s[k] == v for k, v in kind.items())]

        page.wait_for_state("ready")
        page.key(Keys.ENTER)
        page.wait_for(lambda: started(opening), 10, "the opening sound, with the file's samples")
        page.wait_for_state("playing")
        page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 10, "the title screen")
        page.key(Keys.ENTER)
        page.wait_for(lambda: started(music, loop=True), 10, "the music looping from the game's start")
        check(not started(opening, loop=True), "the opening sound loops")
        page.key("m")
        page.wait_for(lambda: started(music, loop=True, stopped=True), 10, "the music stopped by m")
        page.key("m")
        page.wait_for(lambda: started(music, loop=False), 10, "the music once after m again")
        check(len(started(music)) == 2, "the music started %d times, not twice" % len(started(music)))
        every = page.js("return __zvStarted;")
        wrong = [s for s in every if len(s["levels"]) != 1 or abs(s["levels"][0] - 0.3) > 1e-6 or s["pitch"] != 1]
        check(not wrong, "sounds reach the output at another gain or pitch than 0.3 and 1: %s" % wrong)
        page.check_console_clean()


if __name__ == "__main__":
    webpage.run(test)
