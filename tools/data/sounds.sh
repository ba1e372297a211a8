#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the twelve cue wave files: sox synthesis, festival's HTS voice
# (cmu_us_slt_arctic_hts) for the spoken words, and applause.py for the crowd.
# Usage: sounds.sh OUTDIR
# Every file ends up 44.1 kHz mono 16-bit PCM at one integrated loudness
# (EBU R128, measured by ffmpeg's ebur128 meter) with its true peak below -1 dBTP,
# so no cue is louder or quieter than the others, with no offset from zero and
# no more than a millisecond or two before its first sound.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# -R: fixed seeds for noise and dither, so a rerun gives the same bytes.
SOX=(sox -R -V1)
RATE=44100
# Pitch bends with fine frames, which keeps tones free of warble and clicks.
BEND=(bend -f 50 -o 16)

# The loudness every cue is brought to, and the highest true peak allowed.
# -16 LUFS sits well for short desktop cues; the ceiling leaves room below
# -1 dBTP for the rounding to 16 bits.
TARGET=-16
CEILING=-1.5

# tone NAME SECONDS SYNTH-ARGS... : a mono synthesised piece.
tone() {
    local name=$1 secs=$2
    shift 2
    "${SOX[@]}" -n -r $RATE -c 1 -b 32 -e floating-point "$tmp/$name.wav" synth "$secs" "$@"
}

# say NAME SPEED TEXT : the HTS voice, cut to the spoken part. SPEED above 1
# speaks faster. Three semitones down gives a warmer voice, and the recogniser
# hears short words such as "wow" and "no" far more surely in it. The voice is
# deterministic: the same text gives the same samples.
say() {
    local name=$1 speed=$2 text=$3
    printf '%s\n' "$text" | text2wave -o "$tmp/$name.raw.wav" -eval \
        "(begin (voice_cmu_us_slt_arctic_hts)
                (set! hts_engine_params (append hts_engine_params '((\"-r\" $speed)))))"
    # The voice's loudest syllables reach full scale: turn it down before
    # resampling, which would clip them.
    "${SOX[@]}" "$tmp/$name.raw.wav" -b 32 -e floating-point "$tmp/$name.wav" \
        gain -6 rate -v $RATE pitch -300 silence 1 0.005 0.3% reverse silence 1 0.005 0.3% \
        fade q 0.03 reverse fade q 0.005
}

# measure FILE : "integrated-LUFS true-peak-dBTP" by ffmpeg's EBU R128 meter.
measure() {
    ffmpeg -hide_banner -nostats -i "$1" -af ebur128=peak=true:framelog=verbose -f null - 2>&1 |
        awk '/^ +I:/ { i = $2 } /^ +Peak:/ { p = $2 } END { print i, p }'
}

# finish NAME FILE [EFFECTS...] : final effects, loudness and conversion.
# A linear gain brings the cue to the target. Cues whose peaks stand far above
# their loudness (claps, plucks) would then pass the ceiling; those go through a
# look-ahead limiter first, set lower on each try until the true peak fits.
finish() {
    local name=$1 file=$2
    shift 2
    local pre="$tmp/$name.pre.wav" lim="$tmp/$name.lim.wav" fin="$tmp/$name.fin.wav"
    local cut="$tmp/$name.cut.wav" dc
    # What comes before the first sound is cut to the first sample 50 dB under
    # full scale, so the cue is heard the moment it is played: a millisecond's
    # fade-in keeps that edge from clicking.
    "${SOX[@]}" "$tmp/$name.wav" -r $RATE -c 1 -b 32 -e floating-point "$cut" \
        vol 0.5 "$@" gain -n -6 silence 1 0 -50d fade q 0.001 reverse fade q 0.01 reverse
    # A constant offset is no sound, and the voice and the bends leave one;
    # take the mean away.
    dc=$("${SOX[@]}" "$cut" -n stats 2>&1 | awk '/^DC offset/ { print -$3 }')
    "${SOX[@]}" "$cut" "$pre" dcshift "$dc" gain -n -6
    local limit try lufs peak gain
    for try in 1 2 3 4 5 6; do
        read -r lufs peak < <(measure "$pre")
        gain=$(awk -v t=$TARGET -v l="$lufs" 'BEGIN { printf "%.3f", t - l }')
        if awk -v p="$peak" -v g="$gain" -v c=$CEILING 'BEGIN { exit !(p + g <= c) }'; then
            break
        fi
        # Limit the sample peaks some way under the ceiling: the true peak
        # between samples can stand above them.
        limit=$(awk -v c=$CEILING -v t=$try 'BEGIN { printf "%.6f", 10 ^ ((c - 0.5 * t) / 20) }')
        ffmpeg -hide_banner -loglevel error -y -i "$pre" \
            -af "volume=${gain}dB,alimiter=limit=$limit:attack=2:release=40:level=disabled" \
            -c:a pcm_f32le "$lim"
        mv "$lim" "$pre"
    done
    # Cut again at the final level, for the 50 dB are counted from full scale.
    "${SOX[@]}" "$pre" "$fin" gain "$gain" silence 1 0 -50d fade q 0.001
    "${SOX[@]}" "$fin" -D -b 16 -e signed-integer "$out/$file"
    read -r lufs peak < <(measure "$out/$file")
    echo "  $file: $lufs LUFS, true peak $peak dBTP"
    if ! awk -v l="$lufs" -v p="$peak" -v t=$TARGET 'BEGIN { exit !(l - t <= 0.3 && t - l <= 0.3 && p <= -1.0) }'; then
        echo "sounds.sh: $file misses the loudness target or the peak ceiling" >&2
        exit 1
    fi
}

# Breath noise for the whistles, long enough to cut many pieces from.
tone noise 4 whitenoise

# --- copwhisl.wav: a short and a long blast of a trilled two-tone whistle.
blast() { # name seconds
    tone "$1.a" "$2" sine 2900
    tone "$1.b" "$(awk -v s="$2" 'BEGIN{print s + 0.1}')" sine 3350
    # The second tone's warble lags half a period, so the two tones take turns.
    "${SOX[@]}" "$tmp/$1.a.wav" "$tmp/$1.a2.wav" tremolo 24 100
    "${SOX[@]}" "$tmp/$1.b.wav" "$tmp/$1.b2.wav" tremolo 24 100 trim 0.0208 "$2"
    "${SOX[@]}" "$tmp/noise.wav" "$tmp/$1.n.wav" trim 0.5 "$2" sinc 2500-3800 vol 0.25
    "${SOX[@]}" -m "$tmp/$1.a2.wav" "$tmp/$1.b2.wav" "$tmp/$1.n.wav" "$tmp/$1.wav" \
        fade q 0.02 "$2" 0.06
}
blast w1 0.28
blast w2 0.85
"${SOX[@]}" "$tmp/w1.wav" "$tmp/w1p.wav" pad 0 0.12
"${SOX[@]}" "$tmp/w1p.wav" "$tmp/w2.wav" "$tmp/whistle.wav"
finish whistle copwhisl.wav

# --- obnowhs.wav: a firm "No, no, no!" and a falling slide whistle.
say nonono 1.0 "No, no, no!"
tone slide 0.6 sine 2400-700
"${SOX[@]}" "$tmp/slide.wav" "$tmp/slide2.wav" tremolo 7 30 fade q 0.03 0.6 0.15 vol 0.35
"${SOX[@]}" "$tmp/nonono.wav" "$tmp/slide2.wav" "$tmp/ohnowhs.wav"
finish ohnowhs obnowhs.wav

# --- siren.wav: two rising and falling wails, a pure tone with a buzzy edge.
tone s1 1.8 sine 600
tone s2 1.8 sawtooth 600
"${SOX[@]}" -m -v 0.6 "$tmp/s1.wav" -v 0.15 "$tmp/s2.wav" "$tmp/siren.wav" lowpass 5000 \
    "${BEND[@]}" 0,1586,0.45 0,-1586,0.45 0,1586,0.45 0,-1586,0.45 fade q 0.08 1.8 0.2
finish siren siren.wav

# --- ahoo.wav: a mocking sing-song "ah-hoo": a short note, then a long one
# a fourth higher that slides down.
say ah 0.9 "Ah"
say hoo 0.7 "hoo"
"${SOX[@]}" "$tmp/ah.wav" "$tmp/ah2.wav" tempo -s 0.8 fade q 0.01 -0 0.03
"${SOX[@]}" "$tmp/hoo.wav" "$tmp/hoo2.wav" tempo -s 0.45 pitch 500 "${BEND[@]}" 0.15,-900,0.5 \
    fade q 0.01 -0 0.05
"${SOX[@]}" "$tmp/ah2.wav" "$tmp/hoo2.wav" "$tmp/ahoo.wav"
finish ahoo ahoo.wav

# --- laugh1.wav: a mocking "ha ha ha ha".
say laugh 1.1 "Ha ha ha ha!"
finish laugh laugh1.wav

# --- waah.wav: a crying "waah" that rises, then falls away with a sob.
say waah 0.6 "Waah"
finish waah waah.wav tempo -s 0.45 "${BEND[@]}" 0,300,0.2 0.05,-900,0.6 tremolo 6 40

# --- bonewah.wav: sad trombone, three falling notes and a long wobbling one.
# Each note mixes a dull layer that speaks at once with a bright one that
# swells in later, so the note opens up like a "wah".
note() { # name seconds freq
    tone "$1" "$2" sawtooth "$3"
    "${SOX[@]}" "$tmp/$1.wav" "$tmp/$1.d.wav" lowpass 500 lowpass 700 fade t 0.03 "$2" 0.1
    "${SOX[@]}" "$tmp/$1.wav" "$tmp/$1.b.wav" lowpass 2200 fade t "$(awk -v s="$2" 'BEGIN{print s * 0.45}')" "$2" 0.12
    "${SOX[@]}" -m -v 0.7 "$tmp/$1.d.wav" -v 0.5 "$tmp/$1.b.wav" "$tmp/$1.f.wav"
}
note b1 0.34 293.66
note b2 0.34 277.18
note b3 0.34 261.63
note b4 0.85 246.94
"${SOX[@]}" "$tmp/b4.f.wav" "$tmp/b4.v.wav" "${BEND[@]}" 0.2,-35,0.08 0,70,0.08 0,-70,0.08 \
    0,70,0.08 0,-70,0.08 0,70,0.08 0,-70,0.08 0,35,0.04 tremolo 6 20
"${SOX[@]}" "$tmp/b1.f.wav" "$tmp/b2.f.wav" "$tmp/b3.f.wav" "$tmp/b4.v.wav" "$tmp/bone.wav"
finish bone bonewah.wav

# --- Woow1.wav: an excited "Wow!" that climbs.
say woow 0.6 "Wow!"
finish woow Woow1.wav "${BEND[@]}" 0.05,400,0.3 0,-200,0.2

# --- applause.wav: a crowd of seventy clappers, near and far, each with hands and a beat
# of their own, in a small room.
python3 "$here/applause.py" "$tmp/crowd.wav"
"${SOX[@]}" "$tmp/crowd.wav" -b 32 -e floating-point "$tmp/applause.wav" reverb 25 50 60 \
    trim 0 2.6 fade q 0.05 2.6 0.5
finish applause applause.wav

# --- parthorn.wav: a party blower, a short toot then a long buzzing one.
toot() { # name seconds
    # It starts low while the paper unrolls and sags a little as breath runs out.
    tone "$1.s" "$2" square 300
    tone "$1.s2" "$2" sawtooth 302
    "${SOX[@]}" -m -v 0.4 "$tmp/$1.s.wav" -v 0.4 "$tmp/$1.s2.wav" "$tmp/$1.wav" \
        bandpass 1400 1.2q "${BEND[@]}" 0,700,0.12 "$(awk -v s="$2" 'BEGIN{print s - 0.3}')",-150,0.15 \
        tremolo 11 15 fade q 0.03 "$2" 0.08
}
toot p1 0.25
toot p2 0.9
"${SOX[@]}" "$tmp/p1.wav" "$tmp/p1p.wav" pad 0 0.1
"${SOX[@]}" "$tmp/p1p.wav" "$tmp/p2.wav" "$tmp/horn.wav"
finish horn parthorn.wav

# --- congrats.wav and Thankyou.wav: the spoken words.
say congrats 1.0 "Congratulations!"
finish congrats congrats.wav
say thanks 1.0 "Thank you for playing!"
finish thanks Thankyou.wav
