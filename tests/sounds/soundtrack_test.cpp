// soundtrack_test.cpp — the ten generated modules as their pattern data plays: every note ends
// where its part ends it, every song loops back past its intro, and the songs keep the rules
// of their composition (their own grooves and metres, accents and ghost notes, the tune above
// the accompaniment and inside its leap limit, the sequence of its second bar). The modules
// are read back with the module reader (tools/sound/modread), which follows each channel tick
// by tick; the songs' plans say where their beats fall and what each section plays.
// Runs in the ready folder, where the build has written sound/.

#include "datafiles.h"
#include "sound/modread.h"
#include "sound/music.h"
#include "sound/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

enum { CH_DRUMS, CH_BASS, CH_CHORDS, CH_LEAD };

// The modules in the game's index order: module i is composed from songPlan(i).
const auto &MODULE_FILES = DATA_MODULES;
static_assert(DATA_COUNT(DATA_MODULES) == SONG_COUNT, "one plan per module");

// The ten modules, read once.
const std::vector<ReadModule> &modules()
{
    static std::vector<ReadModule> all;
    if (all.empty())
        for (const char *f : MODULE_FILES)
            all.push_back(readModule(readFile(f)));
    return all;
}

// The name of a row's sounding sample.
std::string sampleName(const ReadModule &m, const ChannelRow &c)
{
    return c.sample >= 1 && c.sample <= MOD_SAMPLES ? m.samples[c.sample - 1].name : "";
}

// The rows of a section (one order entry) in the pass.
std::vector<const PlayedRow *> sectionRows(const ReadModule &m, int order)
{
    std::vector<const PlayedRow *> rows;
    for (const PlayedRow &r : m.rows)
        if (r.order == order)
            rows.push_back(&r);
    return rows;
}

// The seven modes as semitones of their degrees, as the plans name them.
const int MODES[7][7] = {
    {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 9, 10}, {0, 1, 3, 5, 7, 8, 10}, {0, 2, 4, 6, 7, 9, 11},
    {0, 2, 4, 5, 7, 9, 10}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 3, 5, 7, 8, 11},
};

// The scale degree (counted from the tonic, any octave) of a MIDI note in a song's scale, or
// -1000 when the note is not in it.
int degreeIn(const SongPlan &plan, int midi)
{
    int rel = midi - plan.key, oct = rel >= 0 ? rel / 12 : -((11 - rel) / 12);
    for (int d = 0; d < 7; d++)
        if (MODES[plan.mode][d] == rel - 12 * oct)
            return d + 7 * oct;
    return -1000;
}

// A module built from rows of cells for the reader's own cases.
struct Cell {
    int row, ch, note, sample, effect, param;
};
ReadModule readCells(const std::vector<Cell> &cells, int speed, int patterns = 1)
{
    Module m;
    m.samples[0].name = "looped";
    m.samples[0].data.assign(512, 40);
    m.samples[0].loopStart = 0;
    m.samples[0].loopLength = 512;
    m.samples[1].name = "one-shot";
    m.samples[1].data.assign(200, 40);  // 24 ms at note 12, shorter than a row
    m.patterns.resize(size_t(patterns));
    m.patterns[0].cell[0][3] = {0, 0, 0xF, speed};
    for (const Cell &c : cells)
        m.patterns[size_t(c.row / 64)].cell[c.row % 64][c.ch] =
            {c.note >= 0 ? amigaPeriod(c.note) : 0, c.sample, c.effect, c.param};
    for (int i = 0; i < patterns; i++)
        m.order.push_back(i);
    return readModule(modBytes(m));
}

}  // namespace

// --- The reader itself -----------------------------------------------------------------------

TEST(ModuleReader, FollowsNotesCutsVolumesAndSamplesAsAPlayerDoes)
{
    // A note on row 0; what row 1 writes decides whether it is still heard after row 1.
    const struct {
        const char *what;
        int sample, speed, effect, param;
        bool heardAfterRow1, deadCut;
    } cases[] = {
        {"nothing: a looped note sounds on", 1, 6, 0, 0, true, false},
        {"a set volume of 0", 1, 6, 0xC, 0x00, false, false},
        {"a fade of 13 a tick over 5 ticks", 1, 6, 0xA, 0x0D, false, false},
        {"a fade too slow to reach 0", 1, 6, 0xA, 0x04, true, false},
        {"a cut on tick 3", 1, 6, 0xE, 0xC3, false, false},
        {"a cut on tick 6 at speed 6 never comes", 1, 6, 0xE, 0xC6, true, true},
        {"a cut on tick 4 at speed 3 never comes", 1, 3, 0xE, 0xC4, true, true},
        {"a one-shot sample runs out by itself", 2, 6, 0, 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReadModule m = readCells({{0, 0, 12, c.sample, 0, 0}, {1, 0, -1, 0, c.effect, c.param}}, c.speed);
        ASSERT_TRUE(m.valid) << m.error;
        ASSERT_GE(m.rows.size(), 2u);
        EXPECT_TRUE(m.rows[0].ch[0].onset);
        EXPECT_EQ(m.rows[1].ch[0].soundsAtEnd, c.heardAfterRow1);
        EXPECT_EQ(m.rows[1].ch[0].deadCut, c.deadCut);
    }
}

TEST(ModuleReader, FollowsBreaksAndJumpsAndKnowsWhichJumpsSdlMixerTakes)
{
    // Two patterns; the second one's row 10 goes back to the first order entry.
    const struct {
        const char *what;
        std::vector<Cell> flow;
        size_t rows;  // rows in the pass
        bool byJump, withoutBreak;
    } cases[] = {
        {"no flow: the pass ends with the order list", {}, 128, false, false},
        {"a break on row 47 shortens the first pattern", {{47, 1, -1, 0, 0xD, 0}}, 112, false, false},
        {"a jump alone", {{74, 2, -1, 0, 0xB, 0}}, 75, true, true},
        {"a break to row 64 before the jump", {{74, 1, -1, 0, 0xD, 0x64}, {74, 2, -1, 0, 0xB, 0}}, 75, true, false},
        {"a break after the jump comes too late", {{74, 2, -1, 0, 0xD, 0x64}, {74, 1, -1, 0, 0xB, 0}}, 75, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReadModule m = readCells(c.flow, 6, 2);
        ASSERT_TRUE(m.valid) << m.error;
        EXPECT_EQ(m.rows.size(), c.rows);
        EXPECT_EQ(m.endsByJump, c.byJump);
        EXPECT_EQ(m.jumpWithoutBreak, c.withoutBreak);
        EXPECT_EQ(m.loopRow, 0);
    }
}

// --- Notes end where their parts end them ----------------------------------------------------

TEST(Soundtrack, NoNoteSoundsPastItsWrittenEnd)
{
    for (int i = 0; i < SONG_COUNT; i++) {
        const ReadModule &m = modules()[size_t(i)];
        SCOPED_TRACE(MODULE_FILES[i]);
        ASSERT_TRUE(m.valid) << m.error;
        ASSERT_FALSE(m.seam.empty());
        int barRows = songPlan(i).beats * songPlan(i).beatRows;
        // The longest a part holds a note, in rows: the bass and the lead a bar, the chords two,
        // and one row more for a note that fades out in the row after its last.
        const int longest[MOD_CHANNELS] = {1 << 20, barRows + 1, 2 * barRows + 1, barRows + 1};
        std::vector<PlayedRow> rows = m.rows;
        rows.insert(rows.end(), m.seam.begin(), m.seam.end());
        std::map<int, int> heard[MOD_CHANNELS];  // onset row -> rows heard
        for (size_t k = 0; k < rows.size(); k++)
            for (int ch = 0; ch < MOD_CHANNELS; ch++) {
                const ChannelRow &c = rows[k].ch[ch];
                EXPECT_FALSE(c.deadCut) << "a cut that never happens, row " << rows[k].row << " of order "
                                        << rows[k].order << ", channel " << ch;
                if (c.soundsAtStart || c.onset)
                    heard[ch][c.noteStart]++;
                // A looping note still heard at the end of its section ends in the next one's
                // first row, unless that row starts the channel's next note.
                bool sectionEnds = k + 1 < rows.size() && rows[k + 1].order != rows[k].order;
                bool loops = c.sample >= 1 && m.samples[c.sample - 1].loops();
                if (sectionEnds && c.soundsAtEnd && loops) {
                    const ChannelRow &next = rows[k + 1].ch[ch];
                    EXPECT_TRUE(next.onset || !next.soundsAtEnd)
                        << "channel " << ch << " holds a note from order " << rows[k].order << " into order "
                        << rows[k + 1].order;
                }
            }
        for (int ch = CH_BASS; ch < MOD_CHANNELS; ch++)
            for (const auto &note : heard[ch])
                EXPECT_LE(note.second, longest[ch]) << "channel " << ch << ", note of played row " << note.first;
    }
}

// --- The loop ---------------------------------------------------------------------------------

TEST(Soundtrack, EachSongLoopsBackToItsFirstFullSectionInEveryPlayer)
{
    for (int i = 0; i < SONG_COUNT; i++) {
        const ReadModule &m = modules()[size_t(i)];
        const SongPlan &plan = songPlan(i);
        SCOPED_TRACE(MODULE_FILES[i]);
        ASSERT_TRUE(m.valid) << m.error;
        EXPECT_TRUE(m.endsByJump);
        EXPECT_FALSE(m.jumpWithoutBreak) << "SDL_mixer would take the jump as the song's end";
        ASSERT_FALSE(m.seam.empty());
        EXPECT_EQ(m.seam[0].order, plan.loopTo);
        EXPECT_EQ(m.seam[0].row, 0);
        EXPECT_GE(plan.loopTo, 1) << "the intro would play on every pass";
        // The last section's fill leads into drums, not into nothing.
        EXPECT_TRUE(m.seam[0].ch[CH_DRUMS].onset);
        EXPECT_GE(m.seconds, 60.0);
    }
}

// --- Each song its own -------------------------------------------------------------------------

TEST(Soundtrack, EachSongHasItsOwnDrumBarsAndSomeTheirOwnMetre)
{
    std::map<std::string, std::set<int>> bars;  // a bar's drum notes -> the songs playing it
    std::map<std::pair<int, int>, int> metres;  // (speed, rows a section) -> songs
    for (int i = 0; i < SONG_COUNT; i++) {
        const ReadModule &m = modules()[size_t(i)];
        ASSERT_TRUE(m.valid) << MODULE_FILES[i];
        int barRows = songPlan(i).beats * songPlan(i).beatRows;
        for (int order = 0; order < int(m.order.size()); order++) {
            std::vector<const PlayedRow *> rows = sectionRows(m, order);
            for (size_t b = 0; b + size_t(barRows) <= rows.size(); b += size_t(barRows)) {
                std::string key;
                for (size_t r = b; r < b + size_t(barRows); r++) {
                    const ChannelRow &c = rows[r]->ch[CH_DRUMS];
                    key += c.onset ? std::to_string(c.sample) + ":" + std::to_string(c.note) + " " : ". ";
                }
                if (key.find(':') != std::string::npos)
                    bars[key].insert(i);
            }
        }
        metres[{m.rows[0].speed, int(sectionRows(m, 1).size())}]++;
    }
    for (const auto &b : bars)
        EXPECT_LE(b.second.size(), 2u) << "drum bar shared by " << b.second.size() << " songs: " << b.first;
    int common = 0;
    for (const auto &mt : metres)
        common = std::max(common, mt.second);
    EXPECT_GE(SONG_COUNT - common, 2) << "songs that differ from the rest in speed or metre";
}

TEST(Soundtrack, DrumsAndLeadPlayAccentsOnTheBeatsAndGhostNotes)
{
    for (int i = 0; i < SONG_COUNT; i++) {
        const ReadModule &m = modules()[size_t(i)];
        SCOPED_TRACE(MODULE_FILES[i]);
        ASSERT_TRUE(m.valid) << m.error;
        int beatRows = songPlan(i).beatRows;
        for (int ch : {CH_DRUMS, CH_LEAD}) {
            SCOPED_TRACE(ch == CH_DRUMS ? "drums" : "lead");
            std::set<int> volumes;
            double on = 0, off = 0;
            int onCount = 0, offCount = 0, loudest = 0;
            for (const PlayedRow &r : m.rows) {
                const ChannelRow &c = r.ch[ch];
                if (!c.onset)
                    continue;
                volumes.insert(c.volume);
                loudest = std::max(loudest, c.volume);
                (r.row % beatRows == 0 ? on : off) += c.volume;
                (r.row % beatRows == 0 ? onCount : offCount)++;
            }
            EXPECT_GE(volumes.size(), 3u);
            ASSERT_GT(onCount, 0);
            ASSERT_GT(offCount, 0);
            EXPECT_GT(on / onCount, off / offCount) << "no accent on the beats";
            EXPECT_LE(*volumes.begin() * 2, loudest) << "no ghost note at half the loudest or below";
        }
    }
}

// --- The tune ---------------------------------------------------------------------------------

TEST(Soundtrack, TheLeadStaysAboveTheAccompaniment)
{
    for (int i = 0; i < SONG_COUNT; i++) {
        const ReadModule &m = modules()[size_t(i)];
        SCOPED_TRACE(MODULE_FILES[i]);
        ASSERT_TRUE(m.valid) << m.error;
        int both = 0, above = 0;
        for (const PlayedRow &r : m.rows) {
            int lead = soundingPitch(m, r.ch[CH_LEAD]);
            int acc = std::max(soundingPitch(m, r.ch[CH_BASS]), soundingPitch(m, r.ch[CH_CHORDS]));
            if (lead >= 0 && acc >= 0) {
                both++;
                above += lead > acc;
            }
        }
        ASSERT_GT(both, 100);
        EXPECT_GE(above * 100, both * 85) << above << " of " << both << " rows";
    }
}

TEST(Soundtrack, TheLeadStepsNoWiderThanAFifthWithinASection)
{
    for (int i = 0; i < SONG_COUNT; i++) {
        const ReadModule &m = modules()[size_t(i)];
        SCOPED_TRACE(MODULE_FILES[i]);
        ASSERT_TRUE(m.valid) << m.error;
        int before = -1, order = -1, notes = 0;
        for (const PlayedRow &r : m.rows) {
            int pitch = r.ch[CH_LEAD].onset ? soundingPitch(m, r.ch[CH_LEAD]) : -1;
            if (pitch < 0)
                continue;
            if (r.order == order && before >= 0) {
                EXPECT_LE(abs(pitch - before), 7) << "row " << r.row << " of order " << r.order;
            }
            EXPECT_LE(pitch, 83) << "above B5, the lead's top";
            before = pitch;
            order = r.order;
            notes++;
        }
        EXPECT_GT(notes, 50);
    }
}

TEST(Soundtrack, TheSecondBarMovesTheFirstBarsIntervalsOntoItsChord)
{
    int checked = 0;
    for (int i = 0; i < SONG_COUNT; i++) {
        const ReadModule &m = modules()[size_t(i)];
        const SongPlan &plan = songPlan(i);
        SCOPED_TRACE(MODULE_FILES[i]);
        ASSERT_TRUE(m.valid) << m.error;
        int barRows = plan.beats * plan.beatRows;
        for (int order = 0; order < plan.sections; order++) {
            int style = plan.form[order].lead;
            if (style == LEAD_NONE || style == LEAD_LONG)
                continue;
            SCOPED_TRACE(testing::Message() << "section " << order);
            // The tune's own notes in bars 1 and 2 (echoes are repeats, not tune).
            std::vector<std::pair<int, int>> bar[2];  // (row in bar, scale degree)
            for (const PlayedRow *r : sectionRows(m, order)) {
                const ChannelRow &c = r->ch[CH_LEAD];
                std::string name = sampleName(m, c);
                if (c.onset && r->row < 2 * barRows && (name == "lead" || name == "lead soft"))
                    bar[r->row / barRows].push_back({r->row % barRows, degreeIn(plan, soundingPitch(m, c))});
            }
            ASSERT_EQ(bar[0].size(), bar[1].size());
            ASSERT_FALSE(bar[0].empty());
            for (size_t n = 0; n < bar[0].size(); n++) {
                EXPECT_EQ(bar[0][n].first, bar[1][n].first) << "rhythm, note " << n;
                EXPECT_GT(bar[0][n].second, -1000) << "bar 1 note " << n << " outside the scale";
                if (n > 0) {
                    EXPECT_EQ(bar[0][n].second - bar[0][n - 1].second, bar[1][n].second - bar[1][n - 1].second)
                        << "interval into note " << n;
                }
            }
            checked++;
        }
    }
    EXPECT_GT(checked, 50);
}
