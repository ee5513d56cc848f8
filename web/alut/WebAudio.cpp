// The page's OpenAL: the calls the sound bank (src/sound/SoundBank.cpp) and the page's ALUT
// (Alut.cpp) make, answered on the browser's Web Audio. One device with one context: an
// AudioContext whose gain is the listener's; buffers of 16-bit mono samples; sources that play
// their buffer from its start, once or looped, at their own gain and pitch, each through a
// gain node into the listener's. Every sound plays at the listener: positions, velocities and
// the listener's orientation are taken and change nothing. Names are never reused.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include <vector>

struct ALCdevice_struct {};
struct ALCcontext_struct {};

namespace {

// The sound output and what plays on it, in Module.zvAudio: the AudioContext c (the page made
// it in the player's first gesture, and web/page.js hands it over when one is asked for), the
// listener's gain node g, the Web Audio buffers b and the nodes playing p, by their AL names.
EM_JS(int, makeOutput, (), {
    var Output = window.AudioContext || window.webkitAudioContext;
    if (!Output) return 0;
    try {
        var c = new Output(), g = c.createGain();
        g.connect(c.destination);
        Module["zvAudio"] = { c: c, g: g, b: {}, p: {} };
        // An output the browser holds back (made outside a gesture) starts at the player's next one.
        ["keydown", "mousedown", "touchstart"].forEach(function (type) {
            document.addEventListener(type, function () { if (c.state === "suspended") c.resume(); });
        });
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, closeOutput, (), {
    var a = Module["zvAudio"];
    for (var name in a.p) a.p[name].stop();
    a.c.close();
    delete Module["zvAudio"];
});

EM_JS(void, setListenerGain, (float gain), { Module["zvAudio"].g.gain.value = gain; });

// `samples` 16-bit samples at `data`, at `rate` a second, as the buffer `name`: false when the
// browser refuses the rate.
EM_JS(int, fillBuffer, (unsigned name, const short* data, int samples, int rate), {
    var a = Module["zvAudio"];
    if (!samples) return a.b[name] = null, 1;  // an empty buffer plays nothing
    try {
        var buffer = a.c.createBuffer(1, samples, rate), into = buffer.getChannelData(0);
        var from = HEAP16.subarray(data >> 1, (data >> 1) + samples);
        for (var i = 0; i < samples; ++i) into[i] = from[i] / 32768;
        a.b[name] = buffer;
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, dropBuffer, (unsigned name), { delete Module["zvAudio"].b[name]; });

// Starts the buffer's samples on the source; the source is stopped already. A sound that ends
// leaves the playing nodes by itself.
EM_JS(void, startSource, (unsigned source, unsigned buffer, int loop, float gain, float pitch), {
    var a = Module["zvAudio"], samples = a.b[buffer];
    if (!samples) return;
    var node = a.c.createBufferSource(), level = a.c.createGain();
    node.buffer = samples;
    node.loop = !!loop;
    node.playbackRate.value = pitch;
    level.gain.value = gain;
    node.connect(level);
    level.connect(a.g);
    node.onended = function () {
        if (a.p[source] === node) delete a.p[source];
    };
    a.p[source] = node;
    node.start();
});

EM_JS(void, stopSource, (unsigned source), {
    var a = Module["zvAudio"], node = a.p[source];
    if (!node) return;
    delete a.p[source];
    node.stop();
});

EM_JS(int, sourcePlaying, (unsigned source), { return Module["zvAudio"].p[source] ? 1 : 0; });

struct Source {
    bool live = true;
    ALuint buffer = 0;
    bool looping = false;
    float gain = 1.0f;
    float pitch = 1.0f;
    bool played = false;  // AL_STOPPED rather than AL_INITIAL once it is not playing
};

ALCdevice device;
ALCcontext context;
bool deviceOpen = false;
bool contextMade = false;
ALCcontext* current = nullptr;
ALenum error = AL_NO_ERROR;
std::vector<unsigned char> buffers;  // by name - 1: whether the name is live
std::vector<Source> sources;         // by name - 1

// The first error stands until alGetError reads it.
void fail(ALenum what) {
    if (error == AL_NO_ERROR) error = what;
}

bool isBuffer(ALuint name) { return name >= 1 && name <= buffers.size() && buffers[name - 1]; }

Source* findSource(ALuint name) {
    return name >= 1 && name <= sources.size() && sources[name - 1].live ? &sources[name - 1] : nullptr;
}

// The source named, or null with AL_INVALID_NAME; null without an error when no context is current.
Source* sourceNamed(ALuint name) {
    if (!current) return nullptr;
    Source* source = findSource(name);
    if (!source) fail(AL_INVALID_NAME);
    return source;
}

void stopPlaying(ALuint name, Source& source) {
    if (sourcePlaying(name)) stopSource(name);
    source.played = true;
}

}  // namespace

extern "C" {

ALCdevice* alcOpenDevice(const ALCchar*) {
    if (deviceOpen) return nullptr;
    deviceOpen = true;
    return &device;
}

ALCboolean alcCloseDevice(ALCdevice* which) {
    if (which != &device || !deviceOpen || contextMade) return ALC_FALSE;
    deviceOpen = false;
    return ALC_TRUE;
}

ALCcontext* alcCreateContext(ALCdevice* which, const ALCint*) {
    if (which != &device || !deviceOpen || contextMade || !makeOutput()) return nullptr;
    contextMade = true;
    return &context;
}

ALCboolean alcMakeContextCurrent(ALCcontext* which) {
    if (which && (which != &context || !contextMade)) return ALC_FALSE;
    current = which;
    return ALC_TRUE;
}

void alcDestroyContext(ALCcontext* which) {
    if (which != &context || !contextMade) return;
    closeOutput();
    if (current == &context) current = nullptr;
    contextMade = false;
    buffers.clear();
    sources.clear();
}

ALCcontext* alcGetCurrentContext() { return current; }

ALCdevice* alcGetContextsDevice(ALCcontext* which) { return which == &context && contextMade ? &device : nullptr; }

const ALCchar* alcGetString(ALCdevice*, ALCenum param) {
    return param == ALC_DEVICE_SPECIFIER || param == ALC_DEFAULT_DEVICE_SPECIFIER ? "Web Audio" : nullptr;
}

ALenum alGetError() {
    const ALenum was = error;
    error = AL_NO_ERROR;
    return was;
}

void alListenerf(ALenum param, ALfloat value) {
    if (!current) return;
    if (param != AL_GAIN) return fail(AL_INVALID_ENUM);
    if (value < 0.0f) return fail(AL_INVALID_VALUE);
    setListenerGain(value);
}

void alListenerfv(ALenum param, const ALfloat*) {
    if (current && param != AL_POSITION && param != AL_VELOCITY && param != AL_ORIENTATION) fail(AL_INVALID_ENUM);
}

void alGenBuffers(ALsizei n, ALuint* names) {
    if (!current) return;
    if (n < 0) return fail(AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; ++i) {
        buffers.push_back(1);
        names[i] = static_cast<ALuint>(buffers.size());
    }
}

ALboolean alIsBuffer(ALuint name) { return current && (name == 0 || isBuffer(name)) ? AL_TRUE : AL_FALSE; }

// A buffer a source holds cannot be deleted; one bad name deletes none.
void alDeleteBuffers(ALsizei n, const ALuint* names) {
    if (!current) return;
    if (n < 0) return fail(AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; ++i) {
        if (names[i] != 0 && !isBuffer(names[i])) return fail(AL_INVALID_NAME);
        for (const Source& source : sources)
            if (source.live && names[i] != 0 && source.buffer == names[i]) return fail(AL_INVALID_OPERATION);
    }
    for (ALsizei i = 0; i < n; ++i) {
        if (names[i] == 0) continue;
        buffers[names[i] - 1] = 0;
        dropBuffer(names[i]);
    }
}

void alBufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency) {
    if (!current) return;
    if (!isBuffer(name)) return fail(AL_INVALID_NAME);
    if (format != AL_FORMAT_MONO16) return fail(AL_INVALID_ENUM);
    if (size < 0 || size % 2 != 0 || frequency <= 0) return fail(AL_INVALID_VALUE);
    if (!fillBuffer(name, static_cast<const short*>(data), size / 2, frequency)) fail(AL_INVALID_VALUE);
}

void alGenSources(ALsizei n, ALuint* names) {
    if (!current) return;
    if (n < 0) return fail(AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; ++i) {
        sources.emplace_back();
        names[i] = static_cast<ALuint>(sources.size());
    }
}

ALboolean alIsSource(ALuint name) { return current && findSource(name) ? AL_TRUE : AL_FALSE; }

// Deleting a source stops it; one bad name deletes none.
void alDeleteSources(ALsizei n, const ALuint* names) {
    if (!current) return;
    if (n < 0) return fail(AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; ++i)
        if (!findSource(names[i])) return fail(AL_INVALID_NAME);
    for (ALsizei i = 0; i < n; ++i) {
        Source& source = sources[names[i] - 1];
        stopPlaying(names[i], source);
        source.live = false;
    }
}

void alSourcei(ALuint name, ALenum param, ALint value) {
    Source* source = sourceNamed(name);
    if (!source) return;
    if (param == AL_BUFFER) {
        if (value != 0 && !isBuffer(static_cast<ALuint>(value))) return fail(AL_INVALID_VALUE);
        if (sourcePlaying(name)) return fail(AL_INVALID_OPERATION);
        source->buffer = static_cast<ALuint>(value);
    } else if (param == AL_LOOPING) {
        if (value != AL_TRUE && value != AL_FALSE) return fail(AL_INVALID_VALUE);
        source->looping = value == AL_TRUE;
    } else {
        fail(AL_INVALID_ENUM);
    }
}

void alSourcef(ALuint name, ALenum param, ALfloat value) {
    Source* source = sourceNamed(name);
    if (!source) return;
    if (param != AL_GAIN && param != AL_PITCH) return fail(AL_INVALID_ENUM);
    if (value < 0.0f || (param == AL_PITCH && value == 0.0f)) return fail(AL_INVALID_VALUE);
    (param == AL_GAIN ? source->gain : source->pitch) = value;
}

void alSourcefv(ALuint name, ALenum param, const ALfloat*) {
    if (sourceNamed(name) && param != AL_POSITION && param != AL_VELOCITY) fail(AL_INVALID_ENUM);
}

// From the start, whether it was playing or not.
void alSourcePlay(ALuint name) {
    Source* source = sourceNamed(name);
    if (!source) return;
    stopPlaying(name, *source);
    startSource(name, source->buffer, source->looping, source->gain, source->pitch);
}

void alSourceStop(ALuint name) {
    if (Source* source = sourceNamed(name)) stopPlaying(name, *source);
}

void alGetSourcei(ALuint name, ALenum param, ALint* value) {
    Source* source = sourceNamed(name);
    if (!source) return;
    if (param != AL_SOURCE_STATE) return fail(AL_INVALID_ENUM);
    *value = sourcePlaying(name) ? AL_PLAYING : source->played ? AL_STOPPED : AL_INITIAL;
}

}  // extern "C"
