#!/usr/bin/env bash
# compare-builds.sh OLD_BIN_DIR NEW_BIN_DIR
#
# Runs every file-writing command of two builds of the command-line programs (corvane-cli and
# tintora, both in each folder given) on the same inputs and reports every byte that differs:
# the files written, standard output, standard error and exit status of each command.
#
# Inputs: the bundled sample (written once, by the old build's corvane-sample, for both), the real
# CoD4 working folders, IWI files and XMODEL_EXPORT files of ../shared/realdata (copied, never
# touched), small made-up IWI textures of every format the converter knows and of the ways a file
# can be broken, and a made-up game folder (raw folder, archives) for `retrieve`.
#
# Each build runs in a scratch folder of its own, from identical relative paths, so that the paths
# the programs print match. Every command gets a numbered folder runs/NNN holding its command line,
# stdout, stderr, status and the obj folder it wrote (moved out of the working folder after it, so
# that each command's files are compared alone). The two scratch trees are then compared whole.
#
# The one line masked before comparing: "// Export time:" at the top of XMODEL_EXPORT files, which
# holds the clock time of the export as the mod tools write it (set COMPARE_KEEP_EXPORT_TIME=1 to
# compare it too). COMPARE_KEEP=1 keeps the scratch folder and prints its path.
#
# Exit status: 0 identical, 1 any difference, 2 usage error.
set -uo pipefail

usage() {
    echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR" >&2
    echo "  each folder holds corvane-cli and tintora (for example build/bin of two checkouts)" >&2
    exit 2
}
[[ $# -eq 2 ]] || usage
for dir in "$1" "$2"; do
    if [[ ! -x $dir/corvane-cli || ! -x $dir/tintora ]]; then
        echo "$0: $dir does not hold corvane-cli and tintora" >&2
        usage
    fi
done
old_bin=$(cd "$1" && pwd)
new_bin=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
realdata=${CORVANE_REALDATA:-$root/../shared/realdata}
limit=${COMPARE_TIMEOUT:-300} # seconds a command may take

export LC_ALL=C TZ=UTC
unset CORVANE_DEBUG

scratch=$(mktemp -d "${TMPDIR:-/tmp}/compare-builds.XXXXXX")
if [[ ${COMPARE_KEEP:-0} == 1 ]]; then
    trap 'echo "scratch folder kept: $scratch" >&2' EXIT
else
    trap 'rm -rf "$scratch"' EXIT
fi
inputs=$scratch/inputs

note() { echo "compare-builds: $*" >&2; }

# ---------------------------------------------------------------------------------------------
# The inputs, made once and copied into each build's scratch folder.

# Writes the made-up IWI textures into $1: every format of the converter's table in each header
# layout (versions 5, 6, 8, 13, 27), single and multi-level, and files it must refuse.
make_iwi_files() {
    python3 - "$1" <<'PY'
import os, struct, sys

out = sys.argv[1]
os.makedirs(os.path.join(out, "~dir"), exist_ok=True)

def pixels(n, seed):
    return bytes((i * 7 + seed * 29 + (i >> 6)) & 0xFF for i in range(n))

def block_sizes(w, h, block):
    sizes = []
    while True:
        sizes.append(max((w + 3) // 4, 1) * max((h + 3) // 4, 1) * block)
        if w == 1 and h == 1:
            return sizes
        w, h = max(w // 2, 1), max(h // 2, 1)

def plain_sizes(w, h, bpp, count):
    sizes = []
    for _ in range(count):
        sizes.append(w * h * bpp)
        w, h = max(w // 2, 1), max(h // 2, 1)
    return sizes

def iwi(version, fmt, w, h, sizes, seed, single=False, flags=0, data=None):
    body = data if data is not None else b"".join(pixels(s, seed + i) for i, s in reversed(list(enumerate(sizes))))
    head_len = {8: 32, 13: 32, 27: 64}.get(version, 28)
    length = head_len + len(body)
    starts, end = [], length
    for s in sizes:
        end = max(end - s, 0) # a file short of its levels says where they would start
        starts.append(end)
    starts += [starts[-1] if starts else head_len] * 3
    offsets = [length] * 4 if single else [length, starts[0], starts[1], starts[2]]
    if version == 8:
        head = b"IWi" + bytes([8, 0, 0, 0, 0, fmt, flags])
    else:
        head = b"IWi" + bytes([version, fmt, flags])
    head += struct.pack("<HHH", w, h, 1)
    if version == 13:
        # the first uint32 is no offset here; the fourth offset follows the record
        head += struct.pack("<IIII", 0, *offsets[:3]) + struct.pack("<I", offsets[3])
    elif version == 27:
        head += struct.pack("<IIII", 0, 0, 0, 0)
        head += struct.pack("<I", 0) + struct.pack("<8I", *(offsets + [0, 0, 0, 0]))
    else:
        head += struct.pack("<IIII", *offsets)
    assert len(head) == head_len, (version, len(head))
    return head + body

def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)

dxt1 = iwi(6, 11, 64, 64, block_sizes(64, 64, 8), 1)
rgb8 = iwi(5, 2, 8, 8, plain_sizes(8, 8, 3, 4), 4)
write("dxt1_mips.iwi", dxt1)
write("dxt1_single.iwi", iwi(6, 11, 16, 16, block_sizes(16, 16, 8)[:1], 2, single=True))
write("~argb8_single.iwi", iwi(6, 1, 16, 8, [16 * 8 * 4], 2, single=True))
write("_argb8_single.iwi", iwi(6, 1, 16, 8, [16 * 8 * 4], 3, single=True))
write("rgb8_mips.iwi", rgb8)
write("argb4_mips.iwi", iwi(6, 3, 4, 2, plain_sizes(4, 2, 2, 3), 5))
write("a8_v13.iwi", iwi(13, 4, 4, 4, [16], 6, single=True))
write("a8_code5.iwi", iwi(6, 5, 8, 4, plain_sizes(8, 4, 1, 4), 7))
write("dxt5_v8.iwi", iwi(8, 13, 32, 32, block_sizes(32, 32, 16), 8))
write("dxt3_v27.iwi", iwi(27, 12, 16, 8, block_sizes(16, 8, 16), 9))
write("dxt1_odd.iwi", iwi(6, 11, 10, 6, block_sizes(10, 6, 8), 10))
write("jpeg.iwi", iwi(6, 7, 8, 8, [64], 11, single=True))
write("unknown_format.iwi", iwi(6, 9, 8, 8, [64], 12, single=True))
write("levels_missing.iwi", iwi(6, 1, 64, 64, [64 * 64 * 4], 13, data=pixels(100, 13)))
short_file = bytearray(iwi(6, 11, 16, 16, block_sizes(16, 16, 8), 14))
struct.pack_into("<I", short_file, 24, len(short_file) + 1000)
write("file_short.iwi", bytes(short_file))
write("header_short.iwi", b"IWi\x06")
write("header2_short.iwi", b"IWi\x06\x0b\x00\x10\x00")
write("v27_header_short.iwi", iwi(6, 11, 4, 4, [8], 15, single=True)[:3] + b"\x1b" + bytes(36))
write("bad_cookie.iwi", b"IWI" + dxt1[3:])
write("empty.iwi", b"")
write("double.iwi.iwi", dxt1)
write("UPPER.IWI", rgb8)
write("~dir/~in_folder.iwi", dxt1)
PY
}

# Writes the ZIP archive $1 from pairs of arguments: entry name, file to store under it.
make_zip() {
    python3 - "$@" <<'PY' || { note "the archive $1 could not be written"; exit 2; }
import sys, zipfile
path, pairs = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(path, "w") as z:
    for name, source in zip(pairs[0::2], pairs[1::2]):
        info = zipfile.ZipInfo(name, date_time=(2007, 11, 5, 12, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(source, "rb") as f:
            z.writestr(info, f.read())
PY
}

prepare_inputs() {
    mkdir -p "$inputs/iwi"
    local sample_writer=""
    if [[ -x $old_bin/corvane-sample ]]; then
        sample_writer=$old_bin/corvane-sample
    elif [[ -x $new_bin/corvane-sample ]]; then
        sample_writer=$new_bin/corvane-sample
        note "the old build has no corvane-sample: the new one's writes the sample"
    fi
    if [[ -n $sample_writer ]]; then
        "$sample_writer" "$inputs/sample" >/dev/null || { note "$sample_writer failed"; exit 2; }
    else
        note "neither build has corvane-sample: the sample is left out"
    fi

    if [[ -d $realdata ]]; then
        local set
        for set in cod4 cod4-anim; do
            mkdir -p "$inputs/$set"
            local sub
            for sub in xmodel xmodelparts xmodelsurfs materials; do
                [[ -d $realdata/$set/$sub ]] && cp -r "$realdata/$set/$sub" "$inputs/$set/"
            done
        done
        cp -r "$realdata/model_export" "$inputs/model_export"
        mkdir -p "$inputs/iwi/real"
        cp "$realdata"/iwi/*.iwi "$inputs/iwi/real/"
    else
        note "no real data at $realdata: only the sample and the made-up files are used"
    fi
    if [[ -d $inputs/sample ]]; then
        local iwi
        while IFS= read -r iwi; do
            mkdir -p "$inputs/iwi/sample/$(dirname "$iwi")"
            cp "$inputs/sample/$iwi" "$inputs/iwi/sample/$iwi"
        done < <(cd "$inputs/sample" && find . -type f -name '*.iwi' | sed 's|^\./||' | sort)
    fi

    local have_python=0
    if command -v python3 >/dev/null; then
        have_python=1
        mkdir -p "$inputs/iwi/made"
        make_iwi_files "$inputs/iwi/made" || { note "the made-up IWI files could not be written"; exit 2; }
    else
        note "no python3: the made-up IWI files and archives are left out"
    fi

    # The game folder for retrieve: a raw folder, archives of the model's generation (iw_*.iwd,
    # pak*.pk3 for version 14), one of them damaged, and the real archive under its own name
    # (which retrieval does not look at) and as iw_00.iwd.
    local game=$inputs/game made=$inputs/iwi/made
    mkdir -p "$game/main" "$game/raw"
    if [[ -f $realdata/archives/z_modwarfare.iwd ]]; then
        cp "$realdata/archives/z_modwarfare.iwd" "$game/main/z_modwarfare.iwd"
        cp "$realdata/archives/z_modwarfare.iwd" "$game/main/iw_00.iwd"
    fi
    printf 'not an archive\n' >"$game/main/iw_03.iwd"

    # Working folders with files missing that the game holds (or not).
    if [[ -d $inputs/cod4 ]]; then
        local work=$inputs/cod4-missing
        cp -r "$inputs/cod4" "$work"
        mkdir -p "$game/raw/xmodelsurfs" "$game/raw/materials" "$game/raw/xmodelparts"
        mv "$work/xmodelsurfs/weapon_m16_mp_med1" "$game/raw/xmodelsurfs/"
        mv "$work/materials/mtl_weapon_m4_m16" "$game/raw/materials/"
        mv "$work/xmodelparts/carpart011" "$game/raw/xmodelparts/"
        mv "$work/xmodelsurfs/weapon_m16_mp_low1" "$inputs/weapon_m16_mp_low1"
        rm "$work/xmodelsurfs/security_camera_d_lod21" # in neither
        if ((have_python)); then
            # shellcheck disable=SC2016 # "$identitynormalmap" is a file name
            make_zip "$game/main/iw_01.iwd" \
                xmodelsurfs/weapon_m16_mp_low1 "$inputs/weapon_m16_mp_low1" \
                images/weapon_m4_col.iwi "$made/dxt1_mips.iwi" \
                images/weapon_m4_col_extra.iwi "$made/rgb8_mips.iwi" \
                'images/~weapon_m4_spc-r-17g-17b-17&w~aca95990.iwi' "$made/~argb8_single.iwi" \
                'images/$identitynormalmap.iwi' "$made/unknown_format.iwi" \
                ../weapon_m4_col.iwi "$made/dxt1_mips.iwi" \
                /tmp/weapon_m4_col.iwi "$made/dxt1_mips.iwi" \
                images/car_parts01.iwi "$made/dxt5_v8.iwi" \
                images/ac_tree01.iwi "$made/dxt3_v27.iwi" \
                images/usmc_body_sp_col.iwi "$made/jpeg.iwi"
            make_zip "$game/main/iw_02.iwd" \
                images/car_parts01.iwi "$made/dxt1_odd.iwi"
        fi
        rm "$inputs/weapon_m16_mp_low1"
    fi
    if [[ -d $inputs/sample ]]; then
        local work=$inputs/sample-missing
        cp -r "$inputs/sample" "$work"
        mkdir -p "$game/raw/xmodelsurfs"
        mv "$work/xmodelsurfs/sample_lamp_lod1" "$game/raw/xmodelsurfs/"
        mv "$work/xmodelsurfs/sample_lamp_cod2_lod1" "$inputs/sample_lamp_cod2_lod1"
        mv "$work/skins/lamp-arm.tga" "$inputs/lamp-arm.tga"
        rm "$work/images/lamp_base_col.dds" "$work/images/lamp_arm_nml.dds"
        if ((have_python)); then
            make_zip "$game/main/iw_04.iwd" \
                xmodelsurfs/sample_lamp_cod2_lod1 "$inputs/sample_lamp_cod2_lod1" \
                images/lamp_arm_nml.iwi "$made/argb4_mips.iwi"
            make_zip "$game/main/pak0.pk3" skins/lamp-arm.tga "$inputs/lamp-arm.tga"
        fi
        rm "$inputs/sample_lamp_cod2_lod1" "$inputs/lamp-arm.tga"
    fi
    chmod -R u+w "$inputs"
}

# ---------------------------------------------------------------------------------------------
# Running one build.

# run CWD PROGRAM ARGS...: runs corvane-cli ("cli") or tintora in CWD (below the build's scratch
# folder), keeping its command line, stdout, stderr and status in the next runs/NNN, and moving the
# obj folder it wrote there. Files it changed in CWD outside obj are listed in runs/NNN/outside-obj.
run() {
    local cwd=$1 program=$2
    shift 2
    count=$((count + 1))
    local dir
    dir=$(printf '%s/runs/%03d' "$build" "$count")
    mkdir -p "$dir"
    local exe=$bin/corvane-cli
    [[ $program == tintora ]] && exe=$bin/tintora
    local place=${cwd#"$build"}
    place=${place#/}
    printf 'in %s: %s %s\n' "${place:-.}" "$program" "$*" >"$dir/command"
    [[ -n ${run_env:-} ]] && printf 'with %s\n' "$run_env" >>"$dir/command"
    touch "$dir/.started"
    # shellcheck disable=SC2086 # NAME=VALUE words, or none
    (cd "$cwd" && exec env ${run_env:-} timeout "$limit" "$exe" "$@") </dev/null >"$dir/stdout" 2>"$dir/stderr"
    echo $? >"$dir/status"
    [[ -d $cwd/obj ]] && mv "$cwd/obj" "$dir/obj"
    if [[ $cwd != "$dir"* && $dir != "$cwd"/* ]]; then
        (cd "$cwd" && find . -mindepth 1 -newer "$dir/.started" | sort) >"$dir/outside-obj"
        [[ -s $dir/outside-obj ]] || rm "$dir/outside-obj"
    fi
    rm "$dir/.started"
}

# The export and info commands, each run on a working folder's descriptors: all together, then
# each alone.
model_commands=(
    "info"
    "info --json"
    "info --no-material-maps"
    "info --cod5"
    "obj --all"
    "obj --all --hitboxes --scale --true-pose"
    "obj --place-rigid"
    "ma --all"
    "ma --all --bind-skin --label-joints --true-pose"
    "x"
    "x --lod 1"
    "tags"
    "tags --true-pose"
    "xmodel-export --all"
    "gltf --all"
)
# Run on all the descriptors together only.
extra_commands=(
    "info --no-convert-tildes"
    "obj --all --no-convert-tildes"
    "obj --all --cod5"
    "obj --lod 2 --hitboxes"
    "ma --lod 1 --scale"
    "x --lod 2 --true-pose"
    "xmodel-export --lod 1"
    "gltf --lod 1 --place-rigid"
)

descriptors_of() { (cd "$1/xmodel" && find . -maxdepth 1 -type f | sed 's|^\./|xmodel/|' | sort); }

exercise_models() {
    local cwd=$build/work/$1
    [[ -d $cwd ]] || return 0
    local -a all
    mapfile -t all < <(descriptors_of "$cwd")
    local c d
    for c in "${model_commands[@]}" "${extra_commands[@]}"; do
        # shellcheck disable=SC2086 # a command's words
        run "$cwd" cli $c "${all[@]}"
    done
    run_env=CORVANE_DEBUG=1 run "$cwd" cli info "${all[@]}"
    run_env=CORVANE_DEBUG=1 run "$cwd" cli obj --all "${all[@]}"
    for d in "${all[@]}"; do
        for c in "${model_commands[@]}"; do
            # shellcheck disable=SC2086
            run "$cwd" cli $c "$d"
        done
    done
}

# retrieve on a fresh copy of a working folder: all descriptors together, then each alone; the
# folder retrieved into by the first is then exported and shown.
# Run together, the descriptors of one working folder fetch in parallel with nothing ordering them:
# two models naming one missing file (a shared texture) race for it, and whether the second still
# finds it missing, and so prints it again, changes from run to run. On one thread they run in the
# order given, which is what is compared here.
exercise_retrieve() {
    local set=$1 source=$build/work/$1
    [[ -d $source ]] || return 0
    local -a all
    mapfile -t all < <(descriptors_of "$source")
    local first=$((count + 1)) d dir
    dir=$(printf '%s/runs/%03d' "$build" "$first")
    mkdir -p "$dir" && cp -r "$source" "$dir/$set"
    run_env=CORVANE_THREADS=1 run "$dir/$set" cli retrieve --game-folder ../../../game "${all[@]}"
    local retrieved=$dir/$set
    for d in "${all[@]}"; do
        dir=$(printf '%s/runs/%03d' "$build" $((count + 1)))
        mkdir -p "$dir" && cp -r "$source" "$dir/$set"
        run "$dir/$set" cli retrieve --game-folder ../../../game "$d"
    done
    # once more on the retrieved folder: nothing left to fetch but what the game lacks
    run_env=CORVANE_THREADS=1 run "$retrieved" cli retrieve --game-folder ../../../game "${all[@]}"
    run "$retrieved" cli info "${all[@]}"
    run "$retrieved" cli obj --all "${all[@]}"
    run "$retrieved" cli gltf --all "${all[@]}"
}

# tintora on a fresh copy of the IWI folder a run.
tintora_run() {
    local dir
    dir=$(printf '%s/runs/%03d' "$build" $((count + 1)))
    mkdir -p "$dir" && cp -r "$build/work/iwi" "$dir/iwi"
    run "$dir" tintora "$@"
}

exercise_tintora() {
    [[ -d $build/work/iwi ]] || return 0
    local -a files
    mapfile -t files < <(cd "$build/work" && find iwi -type f | sort)
    files+=(iwi/not_there.iwi)
    tintora_run "${files[@]}"
    tintora_run --tildes "${files[@]}"
    local f
    for f in "${files[@]}"; do
        tintora_run "$f"
        tintora_run --tildes "$f"
    done
    # one output twice: the last given wins
    tintora_run iwi/made/dxt1_mips.iwi iwi/made/rgb8_mips.iwi iwi/made/dxt1_mips.iwi
    tintora_run --tildes iwi/made/~argb8_single.iwi iwi/made/_argb8_single.iwi
    tintora_run --tildes iwi/made/_argb8_single.iwi iwi/made/~argb8_single.iwi
    tintora_run -- iwi/made/dxt1_mips.iwi
}

exercise_usage() {
    local cwd=$build/work
    run "$cwd" cli
    run "$cwd" cli --help
    run "$cwd" cli --cod5 info xmodel/none
    run "$cwd" cli export xmodel/none
    run "$cwd" cli obj --lod
    run "$cwd" cli obj --lod -1 xmodel/none
    run "$cwd" cli obj --bogus xmodel/none
    run "$cwd" cli info
    run "$cwd" cli retrieve xmodel/none
    run "$cwd" cli info xmodel/none
    run "$cwd" tintora
    run "$cwd" tintora --help
    run "$cwd" tintora --bogus x.iwi
}

exercise() {
    build=$1 bin=$2 count=0
    mkdir -p "$build/runs" "$build/work"
    cp -r "$inputs"/. "$build/work/"
    mv "$build/work/game" "$build/game"

    exercise_usage
    exercise_models sample
    exercise_models cod4
    exercise_models cod4-anim
    # the XMODEL_EXPORT files of the real data and those written above, shown
    if [[ -d $build/work/model_export ]]; then
        local f
        local -a exports
        mapfile -t exports < <(cd "$build/work" && find model_export -type f | sort)
        run "$build/work" cli info "${exports[@]}"
        run "$build/work" cli info --json "${exports[@]}"
        for f in "${exports[@]}"; do run "$build/work" cli info "$f"; done
    fi
    local -a written
    mapfile -t written < <(cd "$build" && find runs -name '*.XMODEL_EXPORT' | sort)
    ((${#written[@]})) && run "$build" cli info "${written[@]}"
    exercise_retrieve cod4-missing
    exercise_retrieve sample-missing
    exercise_tintora
}

# ---------------------------------------------------------------------------------------------

prepare_inputs
declare -A seconds
for side in old new; do
    bin_dir=$old_bin
    [[ $side == new ]] && bin_dir=$new_bin
    note "running the $side build ($bin_dir)"
    started=$SECONDS
    exercise "$scratch/$side" "$bin_dir"
    seconds[$side]=$((SECONDS - started))
done

if [[ ${COMPARE_KEEP_EXPORT_TIME:-0} != 1 ]]; then
    masked=0
    while IFS= read -r -d '' f; do
        sed -i '1,5s|^// Export time: [^\r]*|// Export time: (masked)|' "$f"
        masked=$((masked + 1))
    done < <(find "$scratch/old" "$scratch/new" -path '*/runs/*' -name '*.XMODEL_EXPORT' -print0)
fi

cd "$scratch" || exit 2
echo "compare-builds: old $old_bin"
echo "compare-builds: new $new_bin"
echo "compare-builds: $count commands a build; old ${seconds[old]} s, new ${seconds[new]} s"
[[ ${COMPARE_KEEP_EXPORT_TIME:-0} != 1 ]] &&
    echo "compare-builds: the export time line of $((masked / 2)) XMODEL_EXPORT files a build is left out"

diff -rq old new >differences 2>&1
if [[ ! -s differences ]]; then
    echo "identical: every file written, standard output, standard error and exit status"
    exit 0
fi

# The differing paths, relative to each build's folder, grouped by command.
sed -E -e 's|^Files old/(.*) and new/.* differ$|\1|' \
    -e 's|^Only in old/?(.*): (.*)$|\1/\2 (old build only)|' \
    -e 's|^Only in new/?(.*): (.*)$|\1/\2 (new build only)|' \
    -e 's|^/||' differences >paths
commands=$(grep -c '' <(grep -oE '^runs/[0-9]+' paths | sort -u))
echo "DIFFERENT: $(wc -l <paths) paths in $commands commands"
last=""
while IFS= read -r line; do
    path=${line%% (*}
    if [[ $path =~ ^runs/[0-9]+ ]]; then
        run_dir=${BASH_REMATCH[0]}
        if [[ $run_dir != "$last" ]]; then
            last=$run_dir
            echo
            echo "[${run_dir#runs/}] $(cat "old/$run_dir/command" 2>/dev/null || cat "new/$run_dir/command")"
        fi
        echo "  ${line#"$run_dir"/}"
        case ${path#"$run_dir"/} in
        stdout | stderr | status | outside-obj)
            diff -u --label old --label new "old/$path" "new/$path" 2>&1 | sed -n '3,42s/^/    /p'
            ;;
        esac
    else
        [[ -n $last ]] && echo
        last=""
        echo "$line"
    fi
done <paths
[[ ${COMPARE_KEEP:-0} == 1 ]] || echo "(COMPARE_KEEP=1 keeps both builds' folders for a closer look)"
exit 1
