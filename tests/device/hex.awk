# hex.awk — the value of the hexadecimal digits that start text (after blanks), for the awk
# programs of the device checks (mips32r1_scan.sh, device_checks.sh), which put it before their own.
function hex(text,   i, c, v) {
    sub(/^ +/, "", text)
    v = 0
    for (i = 1; i <= length(text); i++) {
        c = index("0123456789abcdef", substr(text, i, 1))
        if (c == 0) break
        v = v * 16 + c - 1
    }
    return v
}
