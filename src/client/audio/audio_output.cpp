#include "client/audio/audio_output.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace qs::client {
namespace {

// The engine is left-handed (+z forward), OpenAL right-handed (-z forward): mirror z.
void ToAl(const glm::vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// OpenAL tries one sound backend after another, and those that find no device (ALSA above all)
// write their complaints straight to the process's stderr. Our own line says what came of the
// attempt, so stderr points at /dev/null while the device is opened. The client opens its sound
// before any scene starts, so no line of ours is lost in that moment.
class StderrMuted {
public:
    StderrMuted() {
        // Text still buffered belongs to the real stderr, so it is flushed before the descriptor
        // is switched.
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~StderrMuted() {
        if (_saved < 0) return;
        // Anything buffered while muted has to go to /dev/null now; left in the buffer, it would
        // show up after stderr is restored.
        std::fflush(stderr);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
    }
    StderrMuted(const StderrMuted&) = delete;
    StderrMuted& operator=(const StderrMuted&) = delete;

private:
    int _saved = -1;
};

ALCdevice* OpenDefaultDevice() {
    StderrMuted muted;
    return alcOpenDevice(nullptr);
}

// The filter entry points of the EFX extension, looked up once a device offers it.
struct Efx {
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;
    bool Load() {
        genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        return genFilters && deleteFilters && filteri && filterf;
    }
};
Efx& TheEfx() {
    static Efx efx;
    return efx;
}

constexpr float UNDERWATER_GAIN = 0.55f;    // what is left of the loudness
constexpr float UNDERWATER_HIGHS = 0.08f;   // what is left of the high tones

}  // namespace

AudioOutput::AudioOutput(Log& log, AudioSettings settings) : _log(log), _settings(std::move(settings)) {
    if (_settings.soundsFolder.empty()) _settings.soundsFolder = "assets/sounds";
    ALCdevice* device = OpenDefaultDevice();
    if (!device) {
        _log.Warning("No sound device; the game stays silent");
        return;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        _log.Warning("Sound device could not be used; the game stays silent");
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return;
    }
    _device = device;
    _context = context;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, std::clamp(_settings.masterVolume, 0.0f, 1.0f));
    MakeLowPass();
    _log.Info("Sound output on {}", alcGetString(device, ALC_DEVICE_SPECIFIER));
}

void AudioOutput::MakeLowPass() {
    if (!alcIsExtensionPresent(static_cast<ALCdevice*>(_device), "ALC_EXT_EFX") || !TheEfx().Load()) return;
    Efx& efx = TheEfx();
    ALuint filter = 0;
    efx.genFilters(1, &filter);
    efx.filteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    if (alGetError() != AL_NO_ERROR) {
        efx.deleteFilters(1, &filter);
        return;
    }
    efx.filterf(filter, AL_LOWPASS_GAIN, UNDERWATER_GAIN);
    efx.filterf(filter, AL_LOWPASS_GAINHF, UNDERWATER_HIGHS);
    _lowPass = filter;
}

// The sources of the scene take it at their next Update, one-shots as they start.
void AudioOutput::SetUnderwater(bool underwater) { _underwater = underwater; }

// Puts the filter on a source (or takes it off); without one, `gain` is lowered instead.
void AudioOutput::Muffle(unsigned source, float& gain) const {
    if (_lowPass) {
        alGetError();
        alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(_underwater ? _lowPass : AL_FILTER_NULL));
        _muffled[source] = _underwater && alGetError() == AL_NO_ERROR;
    } else if (_underwater) {
        gain *= UNDERWATER_GAIN;
    }
    alSourcef(source, AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
}

AudioOutput::~AudioOutput() {
    if (!_context) return;
    for (auto& [owner, v] : _voices) alDeleteSources(1, &v.source);
    for (unsigned s : _oneShots) alDeleteSources(1, &s);
    for (auto& [name, b] : _buffers)
        if (b) alDeleteBuffers(1, &b);
    if (_lowPass) TheEfx().deleteFilters(1, &_lowPass);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(_context));
    alcCloseDevice(static_cast<ALCdevice*>(_device));
}

unsigned AudioOutput::Buffer(const std::string& clip) {
    if (!_context || clip.empty()) return 0;
    if (auto it = _buffers.find(clip); it != _buffers.end()) return it->second;
    // Inserting the entry first stores 0 for the clip, and every failing return below leaves it
    // there. A bad clip is therefore logged and tried once, and later calls get the cached 0.
    unsigned& buffer = _buffers[clip];
    // Clip names come from content; anything that could leave the sounds folder is refused.
    if (clip.find('/') != std::string::npos || clip.find('\\') != std::string::npos || clip.find("..") != std::string::npos) {
        _log.Warning("Sound clip name \"{}\" is not allowed", clip);
        return 0;
    }
    const std::string path = _settings.soundsFolder + "/" + clip + ".wav";
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wav, &data, &length)) {
        _log.Warning("Sound clip \"{}\" could not be loaded: {}", clip, SDL_GetError());
        return 0;
    }
    ALenum format = 0;
    // Any channel count other than 2 picks the mono format here: a 6-channel 16-bit file gets
    // AL_FORMAT_MONO16 and is turned away only by the channel test below, so the two checks belong
    // together.
    if (wav.format == AUDIO_S16LSB) format = wav.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    else if (wav.format == AUDIO_U8) format = wav.channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    if (!format || wav.channels > 2) {
        _log.Warning("Sound clip \"{}\" has a sample format that is not played (16-bit or 8-bit PCM only)", clip);
        SDL_FreeWAV(data);
        return 0;
    }
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format, data, static_cast<ALsizei>(length), wav.freq);
    // alBufferData has copied the samples, so SDL's memory can go at once.
    SDL_FreeWAV(data);
    return buffer;
}

// Reuses the first pooled source that is not playing, and creates one only while the pool is below
// oneShotVoices. With a limit of 16, a 17th sound at the same moment gets 0, which callers must
// treat as "do not play". A limit of 0 or less turns one-shots off.
unsigned AudioOutput::SpareSource() {
    for (unsigned s : _oneShots) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) return s;
    }
    if (static_cast<int>(_oneShots.size()) >= _settings.oneShotVoices) return 0;  // all busy: this one is dropped
    unsigned s = 0;
    alGenSources(1, &s);
    _oneShots.push_back(s);
    return s;
}

void AudioOutput::PlayAt(const std::string& clip, const glm::vec3& position, float volume) {
    unsigned buffer = Buffer(clip);
    if (!buffer) return;
    unsigned s = SpareSource();
    if (!s) return;
    float p[3];
    ToAl(position, p);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcefv(s, AL_POSITION, p);
    float gain = std::clamp(volume, 0.0f, 1.0f);
    Muffle(s, gain);
    alSourcef(s, AL_REFERENCE_DISTANCE, 2.0f);
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourcePlay(s);
}

void AudioOutput::Apply(Voice& v, AudioSource& s) {
    const bool spatial = s.spatialBlend >= 0.5f;
    float p[3] = {0, 0, 0};
    if (spatial) ToAl(s.transform().position(), p);
    alSourcei(v.source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
    alSourcefv(v.source, AL_POSITION, p);
    float gain = std::clamp(s.volume, 0.0f, 1.0f);
    Muffle(v.source, gain);
    alSourcef(v.source, AL_PITCH, std::clamp(s.pitch, 0.05f, 4.0f));
    alSourcef(v.source, AL_REFERENCE_DISTANCE, std::max(0.1f, s.minDistance));
    alSourcef(v.source, AL_MAX_DISTANCE, std::max(s.minDistance, s.maxDistance));
    alSourcei(v.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
}

void AudioOutput::Update(Runtime& runtime, const glm::vec3& earPosition, const glm::quat& earRotation) {
    if (!_context) return;
    glm::vec3 ear = earPosition;
    glm::quat rot = earRotation;
    if (auto* listener = runtime.scenes().FindObjectOfType<AudioListener>()) {
        ear = listener->transform().position();
        rot = listener->transform().rotation();
    }
    float pos[3], orient[6];
    ToAl(ear, pos);
    ToAl(rot * glm::vec3(0, 0, 1), orient);
    ToAl(rot * glm::vec3(0, 1, 0), orient + 3);
    alListenerfv(AL_POSITION, pos);
    alListenerfv(AL_ORIENTATION, orient);

    // Voices of sources that are gone are freed first.
    for (auto it = _voices.begin(); it != _voices.end();) {
        if (!it->second.owner) {
            alSourceStop(it->second.source);
            alDeleteSources(1, &it->second.source);
            it = _voices.erase(it);
        } else {
            ++it;
        }
    }
    for (AudioSource* s : runtime.scenes().FindObjectsOfType<AudioSource>()) {
        auto [it, added] = _voices.try_emplace(s);
        Voice& v = it->second;
        if (added) {
            alGenSources(1, &v.source);
            v.owner = s;
        }
        Apply(v, *s);
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        const std::string clip = s->clip ? s->clip->name : "";
        if (s->isPlaying()) {
            if (v.serial != s->playSerial() || v.clip != clip) {
                alSourceStop(v.source);
                v.serial = s->playSerial();
                v.clip = clip;
                if (unsigned buffer = Buffer(clip)) {
                    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
                    alSourcePlay(v.source);
                } else {
                    s->MarkFinished();  // nothing to play: report it finished rather than stuck
                }
            } else if (state == AL_STOPPED) {
                s->MarkFinished();
            } else {
                float offset = 0;
                alGetSourcef(v.source, AL_SEC_OFFSET, &offset);
                s->SetPlayedTime(offset);
            }
        } else if (state == AL_PLAYING) {
            alSourceStop(v.source);
        }
        for (auto& [shot, volume] : s->TakeOneShots()) {
            if (!shot) continue;
            if (s->spatialBlend >= 0.5f) PlayAt(shot->name, s->transform().position(), s->volume * volume);
            else if (unsigned buffer = Buffer(shot->name); buffer)
                if (unsigned src = SpareSource()) {
                    alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
                    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
                    const float zero[3] = {0, 0, 0};
                    alSourcefv(src, AL_POSITION, zero);
                    float gain = std::clamp(s->volume * volume, 0.0f, 1.0f);
                    Muffle(src, gain);
                    alSourcei(src, AL_LOOPING, AL_FALSE);
                    alSourcePlay(src);
                }
        }
    }
}

int AudioOutput::muffledVoices() const {
    if (!_context || !_lowPass) return 0;
    int n = 0;
    auto count = [&](unsigned s) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        auto it = _muffled.find(s);
        n += state == AL_PLAYING && it != _muffled.end() && it->second;
    };
    for (const auto& [o, v] : _voices) count(v.source);
    for (unsigned s : _oneShots) count(s);
    return n;
}

// Asks AL for each source's state, because voices and pooled sources stay allocated after their
// sound ends and the container sizes would count too many.
int AudioOutput::activeVoices() const {
    if (!_context) return 0;
    int n = 0;
    auto count = [&](unsigned s) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        n += state == AL_PLAYING;
    };
    for (const auto& [o, v] : _voices) count(v.source);
    for (unsigned s : _oneShots) count(s);
    return n;
}

}  // namespace qs::client
