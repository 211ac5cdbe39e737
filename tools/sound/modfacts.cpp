// modfacts.cpp — measures the written pattern data of modules (program `modfacts`, built
// beside paxgen; sound_table.sh prints its figures). One line per module, then one for the
// whole set:
//
//   FILE seconds=S loop=ORDER|top jump=ok|ignored speed=N rows=N hanging=N hanginglead=N
//        deadcuts=N leadabove=P leaps8=N leaps13=N maxleap=N drumvols=N leadvols=N
//   soundtrack drumbars=N shared=N maxsongs=N bassrhythms=N chordrhythms=N
//
// hanging: notes of looping instruments still heard after the first row of a pattern in which
// their channel starts nothing (across the loop too, as a player that keeps going hears it).
// leadabove: the share of rows, where the lead (channel 4) and the accompaniment (channels 2
// and 3) both sound, in which the lead is above the accompaniment's top note. leaps: intervals
// between successive lead notes inside one pattern. Pitches come from the instruments' names,
// as the generator gives them (see soundingPitch).

#include "sound/modread.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

enum { CH_DRUMS, CH_BASS, CH_CHORDS, CH_LEAD };


// The rows of one played pattern, as a key: what a channel starts on each row.
static std::string barKey(const std::vector<PlayedRow> &rows, size_t from, size_t count, int ch)
{
    std::string key;
    for (size_t i = from; i < from + count && i < rows.size(); i++) {
        const ChannelRow &c = rows[i].ch[ch];
        key += c.onset ? std::to_string(c.sample) + ":" + std::to_string(c.note) + " " : ". ";
    }
    return key;
}

// Counts, per channel, notes heard past the first row of a pattern that gives their channel
// nothing.
static std::vector<int> hangingNotes(const ReadModule &m)
{
    std::vector<int> hanging(MOD_CHANNELS);
    for (size_t k = 0; k < m.rows.size(); k++) {
        bool last = k + 1 == m.rows.size();
        if (last && m.seam.empty())
            continue;
        const PlayedRow &next = last ? m.seam[0] : m.rows[k + 1];
        if (!last && next.order == m.rows[k].order)
            continue;
        for (int c = 0; c < MOD_CHANNELS; c++) {
            const ChannelRow &now = m.rows[k].ch[c];
            bool loops = now.sample >= 1 && m.samples[now.sample - 1].loops();
            if (now.soundsAtEnd && loops && !next.ch[c].onset && next.ch[c].soundsAtEnd)
                hanging[size_t(c)]++;
        }
    }
    return hanging;
}

// What the modules share: each drum bar with the songs that play it, and the rhythms of
// the bass and the chords (where each bar starts notes).
struct Soundtrack {
    std::map<std::string, std::set<int>> drumBars;
    std::set<std::string> bassRhythms, chordRhythms;
};

// A bar's key with only where notes start, for rhythms.
static std::string rhythmOf(std::string key)
{
    for (char &ch : key)
        ch = ch == '.' || ch == ' ' ? ch : 'x';
    return key;
}

// Collects a module's bars (a quarter of each played pattern) into the soundtrack's; returns
// the most common length of its patterns in rows.
static int collectBars(const ReadModule &m, int song, Soundtrack &all)
{
    std::map<int, int> patternRows;
    for (size_t i = 0; i < m.rows.size();) {
        size_t n = 0;
        while (i + n < m.rows.size() && m.rows[i + n].order == m.rows[i].order)
            n++;
        patternRows[int(n)]++;
        size_t bar = n / 4 ? n / 4 : n;
        for (size_t b = i; b + bar <= i + n; b += bar) {
            std::string drums = barKey(m.rows, b, bar, CH_DRUMS);
            std::string bass = rhythmOf(barKey(m.rows, b, bar, CH_BASS));
            std::string chords = rhythmOf(barKey(m.rows, b, bar, CH_CHORDS));
            if (drums.find(':') != std::string::npos)
                all.drumBars[drums].insert(song);
            if (bass.find('x') != std::string::npos)
                all.bassRhythms.insert(bass);
            if (chords.find('x') != std::string::npos)
                all.chordRhythms.insert(chords);
        }
        i += n;
    }
    int rows = 0, most = 0;
    for (auto &pr : patternRows)
        if (pr.second > most) {
            most = pr.second;
            rows = pr.first;
        }
    return rows;
}

// Prints a module's line.
static void printModule(const char *name, const ReadModule &m, int rows)
{
    int dead = 0, both = 0, above = 0, leaps8 = 0, leaps13 = 0, maxLeap = 0;
    std::set<int> drumVolumes, leadVolumes;
    int lastLead = -1, lastOrder = -1;
    for (const PlayedRow &r : m.rows) {
        for (const ChannelRow &c : r.ch)
            dead += c.deadCut;
        if (r.ch[CH_DRUMS].onset)
            drumVolumes.insert(r.ch[CH_DRUMS].volume);
        const ChannelRow &lead = r.ch[CH_LEAD];
        int leadPitch = soundingPitch(m, lead);
        if (lead.onset && leadPitch >= 0) {
            leadVolumes.insert(lead.volume);
            if (r.order != lastOrder)
                lastLead = -1;
            if (lastLead >= 0) {
                int leap = abs(leadPitch - lastLead);
                leaps8 += leap >= 8;
                leaps13 += leap > 12;
                maxLeap = std::max(maxLeap, leap);
            }
            lastLead = leadPitch;
            lastOrder = r.order;
        }
        int acc = std::max(soundingPitch(m, r.ch[CH_BASS]), soundingPitch(m, r.ch[CH_CHORDS]));
        if (leadPitch >= 0 && acc >= 0) {
            both++;
            above += leadPitch > acc;
        }
    }
    char loop[16];
    if (m.endsByJump)
        snprintf(loop, sizeof loop, "%d", m.rows[size_t(m.loopRow)].order);
    else
        snprintf(loop, sizeof loop, "top");
    std::vector<int> hanging = hangingNotes(m);
    printf("%s seconds=%.2f loop=%s jump=%s speed=%d rows=%d hanging=%d hanginglead=%d "
           "deadcuts=%d leadabove=%.3f leaps8=%d leaps13=%d maxleap=%d drumvols=%zu "
           "leadvols=%zu\n",
           name, m.seconds, loop, m.jumpWithoutBreak ? "ignored" : "ok", m.rows[0].speed, rows,
           hanging[0] + hanging[1] + hanging[2] + hanging[3], hanging[CH_LEAD], dead,
           both ? double(above) / both : 1.0, leaps8, leaps13, maxLeap, drumVolumes.size(),
           leadVolumes.size());
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.mod...\n", argv[0]);
        return 2;
    }
    Soundtrack all;
    int failures = 0;
    for (int a = 1; a < argc; a++) {
        const char *name = strrchr(argv[a], '/') ? strrchr(argv[a], '/') + 1 : argv[a];
        ReadModule m = readModule(readFile(argv[a]));
        if (!m.valid) {
            printf("%s error=%s\n", name, m.error.empty() ? "unreadable" : m.error.c_str());
            failures++;
            continue;
        }
        printModule(name, m, collectBars(m, a, all));
    }
    int shared = 0, maxSongs = 0;
    for (auto &b : all.drumBars) {
        shared += b.second.size() > 1;
        maxSongs = std::max(maxSongs, int(b.second.size()));
    }
    printf("soundtrack drumbars=%zu shared=%d maxsongs=%d bassrhythms=%zu chordrhythms=%zu\n",
           all.drumBars.size(), shared, maxSongs, all.bassRhythms.size(), all.chordRhythms.size());
    return failures ? 1 : 0;
}
