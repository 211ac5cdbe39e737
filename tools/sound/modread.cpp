// modread.cpp — the module reader: parses the header, the patterns and the sample records, then
// plays the order list once, tick by tick, keeping for every channel the note it sounds and its
// volume. Effects are taken as ProTracker takes them; the sample data itself is not mixed.

#include "sound/modread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

// The Amiga's sample clock (PAL): a note plays its sample at PAULA / period bytes a second.
static const double PAULA = 3546895.0;

// A 16-bit big-endian word of the file.
static int word(const std::vector<uint8_t> &b, size_t at)
{
    return b[at] << 8 | b[at + 1];
}

// The tracker note (0..35) of a period of ProTracker's table, -1 when it is none of them.
int noteOfPeriod(int period)
{
    for (int n = 0; n < 36; n++)
        if (amigaPeriod(n) == period)
            return n;
    return -1;
}

// A pitched instrument by its name's beginning: the MIDI note of its tracker note 0 and the
// interval from the note it plays to the top of the chord it holds.
static const struct {
    const char *prefix;
    int base, top;
} INSTRUMENTS[] = {
    {"bass", 24, 0},         {"lead", 48, 0},         {"arpeggio", 48, 0}, {"chip", 48, 0},
    {"pad major 7", 36, 11}, {"pad minor 7", 36, 10}, {"pad", 36, 7},      {"stab", 36, 7},
};

// The MIDI pitch of the top of what a channel sounds on a row.
int soundingPitch(const ReadModule &m, const ChannelRow &c)
{
    if (c.sample < 1 || c.sample > MOD_SAMPLES || c.note < 0 || !(c.soundsAtStart || c.onset))
        return -1;
    const std::string &name = m.samples[c.sample - 1].name;
    for (const auto &i : INSTRUMENTS)
        if (name.compare(0, strlen(i.prefix), i.prefix) == 0)
            return i.base + c.topNote + i.top;
    return -1;
}

// What a channel keeps from row to row.
struct Voice {
    int sample = 0;       // the channel's instrument, also for notes written without one
    int note = -1;        // the sounding note, -1 for none
    int noteSample = 0;   // the sample that note plays
    int volume = 0;
    bool looped = false;
    double endsAt = 0;    // when a one-shot sample runs out
    int start = -1;       // played row of the note's onset
};

// True when the voice is heard at time t.
static bool audible(const Voice &v, double t)
{
    return v.note >= 0 && v.volume > 0 && (v.looped || t < v.endsAt);
}

// Parses the file; false (with a reason) when it is no 4-channel M.K. module.
static bool parse(const std::vector<uint8_t> &b, ReadModule &m)
{
    if (b.size() < 1084 || std::string(b.begin() + 1080, b.begin() + 1084) != "M.K.") {
        m.error = "not an M.K. module";
        return false;
    }
    m.title.assign(b.begin(), b.begin() + 20);
    m.title.erase(std::find(m.title.begin(), m.title.end(), '\0'), m.title.end());
    size_t sampleBytes = 0;
    for (int i = 0; i < MOD_SAMPLES; i++) {
        size_t at = 20 + 30 * size_t(i);
        ReadSample &s = m.samples[i];
        s.name.assign(b.begin() + long(at), b.begin() + long(at) + 22);
        s.name.erase(std::find(s.name.begin(), s.name.end(), '\0'), s.name.end());
        s.length = word(b, at + 22) * 2;
        s.finetune = b[at + 24] & 0x0F;
        if (s.finetune > 7)
            s.finetune -= 16;
        s.volume = std::min(64, int(b[at + 25]));
        s.loopStart = word(b, at + 26) * 2;
        s.loopLength = word(b, at + 28) * 2;
        sampleBytes += size_t(s.length);
    }
    int length = b[950], highest = 0;
    if (length < 1 || length > MOD_ORDERS) {
        m.error = "bad song length";
        return false;
    }
    for (int i = 0; i < MOD_ORDERS; i++)
        highest = std::max(highest, int(b[952 + i]));
    for (int i = 0; i < length; i++)
        m.order.push_back(b[952 + i]);
    if (b.size() < 1084 + size_t(highest + 1) * 1024 + sampleBytes) {
        m.error = "file shorter than its patterns and samples";
        return false;
    }
    m.patterns.resize(size_t(highest + 1));
    for (int p = 0; p <= highest; p++)
        for (int r = 0; r < MOD_ROWS; r++)
            for (int c = 0; c < MOD_CHANNELS; c++) {
                const uint8_t *e = &b[1084 + size_t(p) * 1024 + size_t(r) * 16 + size_t(c) * 4];
                ModCell &cell = m.patterns[p].cell[r][c];
                cell.sample = (e[0] & 0xF0) | (e[2] >> 4);
                cell.period = (e[0] & 0x0F) << 8 | e[1];
                cell.effect = e[2] & 0x0F;
                cell.param = e[3];
            }
    return true;
}

// Plays one channel's cell through the row's ticks.
static void playCell(const ReadModule &m, Voice &v, ChannelRow &out, int index, double start,
                     int speed, double tick)
{
    const ModCell &c = out.cell;
    int hi = c.param >> 4, lo = c.param & 0x0F;
    bool extended = c.effect == 0xE;
    int delay = extended && hi == 0xD ? lo : 0;
    int cut = extended && hi == 0xC ? lo : -1;
    out.deadCut = cut >= speed;
    for (int t = 0; t < speed; t++) {
        double now = start + t * tick;
        if (t == delay && c.period) {
            int s = c.sample ? c.sample : v.sample;
            v.note = noteOfPeriod(c.period);
            v.noteSample = s;
            const ReadSample *rs = s >= 1 && s <= MOD_SAMPLES ? &m.samples[s - 1] : nullptr;
            if (c.sample && rs)
                v.volume = rs->volume;
            v.looped = rs && rs->loops();
            v.endsAt = now + (rs ? rs->length / (PAULA / c.period) : 0);
            if (!rs || rs->length <= 2)
                v.note = -1;
            v.start = index;
            out.onset = v.note >= 0;
        } else if (t == 0 && c.sample && !c.period && c.sample <= MOD_SAMPLES) {
            v.volume = m.samples[c.sample - 1].volume;
        }
        if (t == 0 && c.sample)
            v.sample = c.sample;
        if (t == 0 && c.effect == 0xC)
            v.volume = std::min(64, c.param);
        if (t == 0 && extended && hi == 0xA)
            v.volume = std::min(64, v.volume + lo);
        if (t == 0 && extended && hi == 0xB)
            v.volume = std::max(0, v.volume - lo);
        if (t > 0 && c.effect == 0xA)
            v.volume = hi ? std::min(64, v.volume + hi) : std::max(0, v.volume - lo);
        if (t == cut)
            v.volume = 0;
        // The row's volume is the one its first tick leaves, or a delayed note's own.
        if (t == 0 || (t == delay && out.onset)) {
            out.volume = v.volume;
            out.soundsAtStart = out.soundsAtStart || audible(v, now);
        }
    }
    out.soundsAtEnd = audible(v, start + speed * tick);
    if (v.note >= 0) {
        out.sample = v.noteSample;
        out.note = v.note;
        out.noteStart = v.start;
        bool arpeggio = c.effect == 0 && c.param != 0;
        out.topNote = v.note + (arpeggio ? std::max(hi, lo) : 0);
    }
}

// The player's position and clock while it runs through the order list.
struct Player {
    Voice voice[MOD_CHANNELS];
    int order = 0, row = 0, speed = 6, bpm = 125;
    double seconds = 0;
};

// Plays the row at the player's position, then moves the position on: a jump (Bxx) picks the
// order entry, a break (Dxx, two decimal digits, a row past the last meaning row 0) the row.
static PlayedRow playRow(ReadModule &m, Player &pl, int index)
{
    PlayedRow row;
    row.order = pl.order;
    row.pattern = m.order[size_t(pl.order)];
    row.row = pl.row;
    row.seconds = pl.seconds;
    const ModPattern &p = m.patterns[size_t(row.pattern)];
    // Speed and tempo set on a row already count for that row.
    for (int c = 0; c < MOD_CHANNELS; c++) {
        const ModCell &cell = p.cell[pl.row][c];
        if (cell.effect == 0xF && cell.param > 0 && cell.param < 32)
            pl.speed = cell.param;
        else if (cell.effect == 0xF && cell.param >= 32)
            pl.bpm = cell.param;
    }
    row.speed = pl.speed;
    row.bpm = pl.bpm;
    double tick = 2.5 / pl.bpm;
    for (int c = 0; c < MOD_CHANNELS; c++) {
        row.ch[c].cell = p.cell[pl.row][c];
        playCell(m, pl.voice[c], row.ch[c], index, pl.seconds, pl.speed, tick);
    }
    pl.seconds += pl.speed * tick;
    int jump = -1, breakRow = -1;
    bool nonzeroBreak = false;
    for (int c = 0; c < MOD_CHANNELS; c++) {
        const ModCell &cell = p.cell[pl.row][c];
        if (cell.effect == 0xD) {
            int value = (cell.param >> 4) * 10 + (cell.param & 0x0F);
            breakRow = value > 63 ? 0 : value;
            nonzeroBreak = nonzeroBreak || value != 0;
        } else if (cell.effect == 0xB) {
            jump = cell.param;
            bool back = jump <= pl.order || pl.order == int(m.order.size()) - 1;
            if (back && !nonzeroBreak)
                m.jumpWithoutBreak = true;
        }
    }
    if (jump >= 0) {
        pl.order = jump;
        pl.row = breakRow >= 0 ? breakRow : 0;
    } else if (breakRow >= 0) {
        pl.order++;
        pl.row = breakRow;
    } else if (++pl.row == MOD_ROWS) {
        pl.order++;
        pl.row = 0;
    }
    return row;
}

// Reads and plays a module file's bytes.
ReadModule readModule(const std::vector<uint8_t> &bytes)
{
    ReadModule m;
    if (!parse(bytes, m))
        return m;
    m.valid = true;
    Player pl;
    std::set<std::pair<int, int>> visited;
    while (true) {
        visited.insert({pl.order, pl.row});
        m.rows.push_back(playRow(m, pl, int(m.rows.size())));
        if (pl.order >= int(m.order.size())) {
            m.loopRow = 0;
            pl.order = pl.row = 0;
            break;
        }
        if (visited.count({pl.order, pl.row})) {
            for (size_t i = 0; i < m.rows.size(); i++)
                if (m.rows[i].order == pl.order && m.rows[i].row == pl.row)
                    m.loopRow = int(i);
            m.endsByJump = true;
            break;
        }
    }
    m.seconds = pl.seconds;
    // The next pass's first pattern, with every channel still holding what the pass left.
    int seamOrder = pl.order;
    while (pl.order == seamOrder && m.seam.size() < MOD_ROWS)
        m.seam.push_back(playRow(m, pl, int(m.rows.size() + m.seam.size())));
    return m;
}

// A whole file's bytes; empty when it cannot be read.
std::vector<uint8_t> readFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}
