// The OpenAL extension names the sound output probes for, and the effects' send count it asks
// for: the desktop library's own headers, or, where the library has no extensions (the
// browser's OpenAL), the names alone so the probes compile and find nothing (alcGetProcAddress
// returns null there).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#if __has_include(<AL/efx.h>)
#include <AL/efx.h>
#else
inline constexpr ALCint ALC_MAX_AUXILIARY_SENDS = 0;
#endif

#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
using LPALCLOOPBACKOPENDEVICESOFT = ALCdevice* (*)(const ALCchar*);
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
using LPALCDEVICEPAUSESOFT = void (*)(ALCdevice*);
using LPALCDEVICERESUMESOFT = void (*)(ALCdevice*);
// 0 ends an attribute list, so a list that asks for one of these asks for nothing here; and
// without the loopback entry point no loopback context is made at all.
inline constexpr ALCint ALC_OUTPUT_LIMITER_SOFT = 0;
inline constexpr ALCint ALC_FORMAT_CHANNELS_SOFT = 0;
inline constexpr ALCint ALC_FORMAT_TYPE_SOFT = 0;
inline constexpr ALCint ALC_STEREO_SOFT = 0;
inline constexpr ALCint ALC_FLOAT_SOFT = 0;
#endif
