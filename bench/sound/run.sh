#!/usr/bin/env bash
# Builds the release vprun and times playing a 10-minute MP3 (128 kbit/s)
# and a 10-minute WAV (44.1 kHz, 16-bit stereo) through the sound routines
# on an ALSA null device, which takes the samples as fast as they come:
# CPU time (user + system) and wall time of the whole run, best of three,
# against mpg123 -t (decoding only) and sox FILE -n (decoding to nothing).
# A run that only loads the libraries is the start-up cost.  Writes the
# figures into the "Sound" section of bench/components.md.
#   bench/sound/run.sh [MINUTES]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
minutes="${1:-10}"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BIN_DIR="$root/build/release/bin" >/dev/null
cmake --build build/release --target vprun >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -b 16 -c 2 "$work/long.wav" synth "$((minutes * 60))" sine 440 sine 660 vol 0.5
lame --quiet -b 128 "$work/long.wav" "$work/long.mp3"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"

python3 - "$root" "$work" "$minutes" "$(nproc)" <<'PY'
import datetime, os, resource, subprocess, sys, time
root, work, minutes, cores = sys.argv[1:]
vprun = os.path.join(root, 'build/release/bin/vprun')
script = os.path.join(root, 'bench/sound/play.pas')
env = dict(os.environ, ALSA_CONFIG_PATH=os.path.join(work, 'asound.conf'), JACK_NO_START_SERVER='1')

def measure(args, sound=''):
    best = None
    for _ in range(3):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(args, env=dict(env, SOUND=sound), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        if best is None or cpu < best[0]:
            best = (cpu, wall)
    return best

mp3, wav = os.path.join(work, 'long.mp3'), os.path.join(work, 'long.wav')
rows = [
    ('start-up (libraries loaded, nothing played)', measure([vprun, script])),
    ('MP3: the sound routines', measure([vprun, script], mp3)),
    ('MP3: `mpg123 -t`', measure(['mpg123', '-q', '-t', mp3])),
    ('WAV: the sound routines', measure([vprun, script], wav)),
    ('WAV: `sox FILE -n`', measure(['sox', wav, '-n'])),
]
table = '\n'.join(f'| {name} | {cpu:.2f} | {wall:.2f} |' for name, (cpu, wall) in rows)
section = f"""## Sound

`bench/sound/run.sh` ({datetime.date.today()}, {cores} cores, release build): a {minutes}-minute sound
(two sines, 44.1 kHz stereo) as a 128 kbit/s MP3 and as a 16-bit WAV, played by a script
(`uos_PlayEx`, waiting for its end procedure) on an ALSA null device, which takes the samples as
fast as they come; CPU seconds (user + system) and wall seconds of the whole process, best of
three.  mpg123 decodes the MP3, sox the WAV, to nothing.

| run | CPU s | wall s |
|---|---|---|
{table}

The player decodes into 32-bit floats (mpg123 in its float mode, libsndfile's float reads), mixes
its inputs and hands blocks of 1024 frames to PortAudio, which converts them for the device.
"""
sys.path.insert(0, os.path.join(root, 'bench'))
from readme_section import put_section
put_section(os.path.join(root, 'bench/components.md'), section)
print(section)
PY
