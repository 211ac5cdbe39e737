#!/usr/bin/env bash
# mips32r1_scan.sh — proves that a MIPS program runs on a MIPS32 release 1 CPU without a
# floating-point unit (the console's Ingenic XBurst): every instruction of its code is one of
# release 1's user-mode integer instructions.
#
#   tests/device/mips32r1_scan.sh PROGRAM [OBJDUMP]
#
# The whole program is disassembled (objdump -d, every executable section) as release 2 code,
# so that release 2's additions show under their own names, and each instruction is checked
# against the list of release 1 below. Reported and failing:
#   - release 2 additions: seb seh wsbh ext ins rotr rotrv di ei ehb jr.hb jalr.hb synci
#     rdpgpr wrpgpr mfhc1 mthc1 (rdhwr apart, see below)
#   - every floating-point (coprocessor 1) instruction: lwc1 swc1 ldc1 sdc1 mfc1 mtc1 cfc1 ctc1
#     bc1f bc1t movf movt and the formatted ones (add.s, cvt.d.w, c.lt.d, ...); coprocessor 2
#     and 3 instructions
#   - 64-bit instructions (ld, sd, daddu, dsll, ...), privileged ones (mfc0, mtc0, cache, eret,
#     tlbwi, wait, ...) and anything objdump cannot decode, except data words that a b or bal
#     just before them jumps over (musl's start-up and thread code keep addresses there)
# rdhwr (release 2) is counted apart: rdhwr $3,$29 reads the thread pointer, which Linux traps
# and emulates on release 1 CPUs; any other rdhwr fails. The last line gives the counts.
set -u

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 PROGRAM [OBJDUMP]" >&2
    exit 2
fi
PROGRAM=$1
OBJDUMP=${2:-mipsel-linux-gnu-objdump}
[ -f "$PROGRAM" ] || { echo "mips32r1_scan: no $PROGRAM" >&2; exit 2; }

# Release 1's user-mode integer instructions, by the names objdump gives them (its aliases
# included: move, li, b, beqz, negu, not, nop, ...).
RELEASE1="add addi addiu addu clo clz div divu madd maddu msub msubu mul mult multu slt slti
sltiu sltu sub subu neg negu move li nop ssnop not
and andi lui nor or ori xor xori sll sllv sra srav srl srlv
b bal beq beql bgez bgezal bgezall bgezl bgtz bgtzl blez blezl bltz bltzal bltzall bltzl bne
bnel beqz beqzl bnez bnezl j jal jalr jr
lb lbu lh lhu ll lw lwl lwr sb sc sh sw swl swr pref sync
mfhi mflo mthi mtlo movn movz
break syscall teq teqi tge tgei tgeiu tgeu tlt tlti tltiu tltu tne tnei"

listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
# -m mips:isa32r2 names release 2's instructions; release 1 code decodes the same either way.
if ! "$OBJDUMP" -d --no-show-raw-insn -m mips:isa32r2 "$PROGRAM" >"$listing" 2>&1; then
    echo "mips32r1_scan: $OBJDUMP failed on $PROGRAM" >&2
    exit 2
fi

# Instruction lines look like "  400610:	move	zero,ra"; their second field is the name.
awk -v allowed="$RELEASE1" "$(cat "$(dirname "$0")/hex.awk")"'
    BEGIN { n = split(allowed, a, /[ \n]+/); for (i = 1; i <= n; i++) ok[a[i]] = 1 }
    /^ *[0-9a-f]+:\t/ {
        split($0, f, "\t")
        name = f[2]; args = f[3]
        sub(/ .*/, "", name)
        address = hex(f[1])
        if (name == ".word" && address >= skipFrom && address < skipTo) { data++; next }
        total++
        if (name == "b" || name == "bal") {
            skipFrom = address + 8
            skipTo = hex(args)
        }
        if (name in ok) next
        if (name == "rdhwr") {
            if (args ~ /^v1,\$29$|^\$3,\$29$/) { tp++; next }
        }
        bad++
        count[name]++
        if (!(name in first)) first[name] = $0
    }
    END {
        for (name in count)
            printf "not release 1 / floating point: %-10s %6d   first: %s\n", name, count[name], first[name]
        printf "mips32r1_scan: %d instructions, %d outside MIPS32 release 1 or floating point, %d rdhwr of the thread pointer (%d data words jumped over)\n", total, bad, tp, data
        exit bad > 0 || total == 0
    }' "$listing"
