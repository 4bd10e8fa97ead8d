#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the seed corpus: the worked examples' sizes, equal sizes, enlargements, reductions,
# length 1, lengths below 1, large rows and planes, odd fractions and null pointers.
# Layout of an input (little-endian): the lengths as 16-bit codes (see decodeLength), the fraction
# as 32-bit float bits, a pointer byte (1 null source, 2 null target), then sample bytes. An image
# input has, after its four lengths, a channel byte (taken mod 6) and each image's layout as a
# 16-bit word (padding samples, plus 0x8000 for rows stored bottom-up) before the fraction; its
# last header byte picks the variant and the band height of the plan's pass, and with 0x80 set
# 16-bit samples (two sample bytes each).
set -euo pipefail
cd "$(dirname "$0")"

bytes() { for b in "$@"; do printf "\\x$(printf %02x "$b")"; done; }
u16() { bytes $(($1 & 255)) $((($1 >> 8) & 255)); }
u32() { u16 $(($1 & 65535)); u16 $((($1 >> 16) & 65535)); }
# code N: the 16-bit code of a length 0..16383 (ranges 0..63, 0..1023, then the large range).
code() {
    if (($1 < 64)); then echo "$1"; elif (($1 < 1024)); then echo $((0x4000 | $1)); else echo $((0x8000 | $1)); fi
}
MINUS_ONE=0xc001
INT32_MIN=0xc002
HALF=0x3f000000
QUARTER=0x3e800000
NAN_BITS=0x7fc00000
NEG_INF=0xff800000
POS_INF=0x7f800000

rm -rf corpus && mkdir -p corpus/scale_line corpus/scale_plane corpus/scale_image

# line NAME SOURCE_CODE TARGET_CODE FRACTION_BITS POINTERS SAMPLE...
line() {
    local name=$1 s=$2 t=$3 f=$4 p=$5
    shift 5
    { u16 "$s"; u16 "$t"; u32 "$f"; bytes "$p" "$@"; } >"corpus/scale_line/$name"
}
line equal_4_4 4 4 $HALF 0 10 20 30 40
line up_4_8 4 8 $HALF 0 10 20 30 40
line up_4_5 4 5 $HALF 0 10 20 30 40
line up_3_7 3 7 $HALF 0 10 20 30
line up_2_3 2 3 $HALF 0 255 254
line halve_8_4 8 4 $HALF 0 0 10 20 30 40 50 60 70
line down_5_3 5 3 $HALF 0 0 10 20 30 40
line down_5_1 5 1 $HALF 0 0 10 20 30 40
line single_1_4 1 4 $HALF 0 9
line zero_source 0 4 $HALF 0 1 2 3
line negative_target 4 $MINUS_ONE $HALF 0 1 2 3 4
line int32_min_both $INT32_MIN $INT32_MIN $HALF 0
line long_8192_3 $(code 8192) 3 $HALF 0 0 255 128 1
line wide_640_960 $(code 640) $(code 960) $HALF 0 3 250 17 99
line fraction_quarter_7_13 7 13 $QUARTER 0 0 255 0 255 0 255 0
line fraction_nan_3_20 3 20 $NAN_BITS 0 1 2 3
line fraction_minus_inf_5_9 5 9 $NEG_INF 0 200 100 0 50 255
line null_source_4_8 4 8 $HALF 1 10 20 30 40

# plane NAME SW SH TW TH FRACTION_BITS POINTERS SAMPLE...
plane() {
    local name=$1 sw=$2 sh=$3 tw=$4 th=$5 f=$6 p=$7
    shift 7
    { u16 "$sw"; u16 "$sh"; u16 "$tw"; u16 "$th"; u32 "$f"; bytes "$p" "$@"; } \
        >"corpus/scale_plane/$name"
}
plane up_2x2_4x4 2 2 4 4 $HALF 0 0 100 200 50
plane column_1x2_1x8 1 2 1 8 $HALF 0 0 100
plane column_1x3_1x7 1 3 1 7 $HALF 0 0 40 80
plane equal_1x3_1x3 1 3 1 3 $HALF 0 0 40 80
plane halve_1x4_1x2 1 4 1 2 $HALF 0 0 40 80 120
plane down_1x5_1x3 1 5 1 3 $HALF 0 0 40 80 120 160
plane down_1x5_1x1 1 5 1 1 $HALF 0 0 40 80 120 160
plane frame_322x242_483x363 $(code 322) $(code 242) $(code 483) \
    $(code 363) $HALF 0 12 200 7 255 0 91
plane strip_4000x16_1000x4 $(code 4000) 16 $(code 1000) 4 $HALF 0 1 2 250 3
plane column_16x2000_8x3000 16 $(code 2000) 8 $(code 3000) $HALF 0 9 8 200
plane zero_target_width 3 3 0 3 $HALF 0 1 2 3 4 5 6 7 8 9
plane negative_source_height 3 $MINUS_ONE 3 3 $HALF 0 1 2 3
plane fraction_quarter_5x7_9x13 5 7 9 13 $QUARTER 0 0 255 17 34 200
plane fraction_inf_4x4_7x9 4 4 7 9 $POS_INF 0 5 250 60 1
plane null_target_2x2_4x4 2 2 4 4 $HALF 2 0 100 200 50

# image NAME SW SH TW TH CHANNELS SOURCE_LAYOUT TARGET_LAYOUT FRACTION_BITS FLAGS SAMPLE...
image() {
    local name=$1 sw=$2 sh=$3 tw=$4 th=$5 c=$6 sl=$7 tl=$8 f=$9 flags=${10}
    shift 10
    { u16 "$sw"; u16 "$sh"; u16 "$tw"; u16 "$th"; bytes "$c"; u16 "$sl"; u16 "$tl"; u32 "$f"
      bytes "$flags" "$@"; } >"corpus/scale_image/$name"
}
BOTTOM_UP=0x8000
image rgb_up_2x2_4x4 2 2 4 4 3 0 0 $HALF 0 0 100 200 50 25 75
image rgba_padded_33x9_17x5 33 9 17 5 4 3 63 $HALF 1 9 200 31 7 255
image uv_bottom_up_65x4_130x8 65 4 130 8 2 $BOTTOM_UP $((BOTTOM_UP | 1)) $HALF 2 1 2 3 250
image rgb_copy_1920x2 $(code 1920) 2 $(code 1920) 2 3 4096 0 $HALF 3 12 34 56
image rgba_quarter_7x5_23x11 7 5 23 11 4 5 $BOTTOM_UP $QUARTER 4 0 255 17
image grey_padded_100x30_30x10 $(code 100) 30 30 10 1 1 3 $HALF 5 77 3 199
image deep_grey_100x30_150x45 $(code 100) 30 $(code 150) 45 1 0 1 $HALF $((0x80 | 1)) 17 230 4 99
image deep_uv_padded_65x9_43x6 65 9 43 6 2 3 $BOTTOM_UP $HALF $((0x80 | 2)) 255 1 128 64
image deep_rgba_300x8_37x5 $(code 300) 8 37 5 4 0 2 $HALF $((0x80 | 3)) 9 250 33 201 7
image deep_rgb_33x9_66x18 33 9 66 18 3 1 0 $HALF $((0x80 | 4)) 80 160 240 20
image five_channels_refused 4 4 2 2 5 0 0 $HALF 0 1 2 3
image zero_channels_refused 4 4 2 2 0 0 0 $HALF 0 1 2 3
