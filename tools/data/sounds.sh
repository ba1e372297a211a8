#!/usr/bin/env bash
# Makes the twelve cue wave files from sox synthesis and espeak-ng voices.
# Usage: sounds.sh OUTDIR
# Every file ends up 44.1 kHz mono 16-bit PCM, normalised to -1 dBFS.
set -euo pipefail
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# -R: fixed seeds for noise and dither, so a rerun gives the same bytes.
SOX=(sox -R -V1)
RATE=44100
# Pitch bends with fine frames, which keeps tones free of warble and clicks.
BEND=(bend -f 50 -o 16)

# tone NAME SECONDS SYNTH-ARGS... : a mono synthesised piece.
tone() {
    local name=$1 secs=$2
    shift 2
    "${SOX[@]}" -n -r $RATE -c 1 -b 32 -e floating-point "$tmp/$name.wav" synth "$secs" "$@"
}

# say NAME ESPEAK-ARGS... TEXT : a voice, cut to the spoken part.
say() {
    local name=$1
    shift
    espeak-ng "$@" -w "$tmp/$name.raw.wav"
    "${SOX[@]}" "$tmp/$name.raw.wav" -b 32 -e floating-point "$tmp/$name.wav" \
        rate $RATE silence 1 0.005 0.3% reverse silence 1 0.005 0.3% fade q 0.03 reverse \
        fade q 0.005
}

# finish NAME FILE [EFFECTS...] : final conversion and normalisation.
finish() {
    local name=$1 file=$2
    shift 2
    "${SOX[@]}" "$tmp/$name.wav" -r $RATE -c 1 -b 16 -e signed-integer "$out/$file" \
        vol 0.5 "$@" fade q 0.004 reverse fade q 0.01 reverse gain -n -1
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

# --- obnowhs.wav: "Oh no!" and a falling slide whistle.
say ohno -v en-us -s 130 -p 55 "Oh no!"
tone slide 0.7 sine 2600-700
"${SOX[@]}" "$tmp/slide.wav" "$tmp/slide2.wav" tremolo 7 30 fade q 0.03 0.7 0.15 vol 0.6
"${SOX[@]}" "$tmp/ohno.wav" "$tmp/slide2.wav" "$tmp/ohnowhs.wav"
finish ohnowhs obnowhs.wav

# --- siren.wav: two rising and falling wails, a pure tone with a buzzy edge.
tone s1 1.8 sine 600
tone s2 1.8 sawtooth 600
"${SOX[@]}" -m -v 0.6 "$tmp/s1.wav" -v 0.15 "$tmp/s2.wav" "$tmp/siren.wav" lowpass 5000 \
    "${BEND[@]}" 0,1586,0.45 0,-1586,0.45 0,1586,0.45 0,-1586,0.45 fade q 0.08 1.8 0.2
finish siren siren.wav

# --- ahoo.wav: a mocking sing-song "ah-hoo", low then high and sliding.
say ah -v en-us+m3 -s 140 -p 35 "ah"
say hoo -v en-us+m3 -s 90 -p 75 "hoooo"
"${SOX[@]}" "$tmp/hoo.wav" "$tmp/hoo2.wav" "${BEND[@]}" 0.05,400,0.25 0,-500,0.3
"${SOX[@]}" "$tmp/ah.wav" "$tmp/hoo2.wav" "$tmp/ahoo.wav"
finish ahoo ahoo.wav

# --- laugh1.wav: a falling "ha ha ha ha".
say laugh -v en-us+m2 -s 260 -p 80 -g 2 "ha ha ha ha ha"
finish laugh laugh1.wav "${BEND[@]}" 0.1,-300,0.8 tremolo 9 20

# --- waah.wav: a crying "waah" that rises, then falls away with a sob.
say waah -v en-us+f4 -s 80 -p 90 "waaah"
finish waah waah.wav "${BEND[@]}" 0,300,0.2 0.1,-900,0.5 tremolo 6 40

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

# --- Woow1.wav: an excited, long "woooow" that climbs.
say woow -v en-us+f3 -s 80 -p 80 "Wow!"
finish woow Woow1.wav "${BEND[@]}" 0.1,700,0.4 0.05,-300,0.2

# --- applause.wav: a crowd of hand claps. Each clapper keeps a rough beat of
# their own; bash's generator is seeded so the crowd claps the same every time.
RANDOM=1994
claps=()
n=0
for person in $(seq 1 26); do
    period=$((170 + RANDOM % 90))          # ms between claps
    t=$((RANDOM % 200))                    # first clap, ms
    top=$((3000 + RANDOM % 4000))          # brightness of this person's hands
    while [ $t -lt 2450 ]; do
        # Draw in this shell: a subshell would reseed RANDOM.
        ra=$((RANDOM % 100)) ro=$((RANDOM % 3000)) rl=$((RANDOM % 20))
        amp=$(awk -v r=$ra 'BEGIN{printf "%.2f", 0.5 + r / 200}')
        off=$(awk -v r=$ro 'BEGIN{printf "%.3f", 0.2 + r / 1000}')
        len=$(awk -v r=$rl 'BEGIN{printf "%.3f", 0.025 + r / 1000}')
        "${SOX[@]}" "$tmp/noise.wav" "$tmp/clap$n.wav" trim "$off" "$len" \
            sinc 500-"$top" fade q 0.001 "$len" "$len" vol "$amp" \
            pad "$(awk -v t=$t 'BEGIN{printf "%.3f", t / 1000}')"
        claps+=("$tmp/clap$n.wav")
        n=$((n + 1))
        t=$((t + period + RANDOM % 40 - 20))
    done
done
"${SOX[@]}" -m "${claps[@]}" "$tmp/applause.wav" trim 0 2.6 fade q 0.12 2.6 0.7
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
say congrats -v en-us+f3 -s 150 -p 70 "Congratulations!"
finish congrats congrats.wav
say thanks -v en-us+m3 -s 155 -p 55 "Thank you for playing!"
finish thanks Thankyou.wav
