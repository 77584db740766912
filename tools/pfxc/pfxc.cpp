// pfxc — compiles a readable effect description (content/effects/*.pfx) into the game's binary
// effect image (data/pfx_format.h). Usage: pfxc IN.pfx OUT. Any unknown section or field, a
// missing or out-of-range value, or a name that does not resolve stops with "file:line: why" and
// exit status 1, so a bad description fails the content build. The written image is checked
// with the game's own PFXF_Layout before it is written.
//
// The description (one field per line, "#" starts a comment):
//
//   [CLUSTER name]            a launch: fires an emitter of this effect
//     EMITTER sparks          the emitter it fires
//     LIFE 0.2 0.1 3          delay before the first firing, interval, extra firings
//     MATCHOFFSET 0 0 0.5     position in the started effect's frame (x side, y aim, z up)
//     ED 0 1 0                direction in that frame (default 0 1 0: along the aim)
//     UP 0 0 1                up vector in that frame (default 0 0 1)
//     RGBFE 255 160 40        the emitter's colour (for RGBFE particles)
//   [EMITTER name]
//     TYPE sphere outward     sphere | box, then optional words outward, randomscale
//     LIFE 0.3 0.1            life in seconds and a random extra; LIFE 0 = one burst;
//                             LIFE forever = until stopped
//     PTYPES spark glow       the particle types it picks from at random (at most 10)
//     ER, PLT, PSM, PRM, PCR, EV   envelopes over the emitter's life, one value (+ maximum):
//                             rate, particle life, size, spin speed, colour mix, speed
//     EOD, ED, ERD            three-value envelopes: shape extents, direction, direction spread
//     SCRIPT text             kept with the record
//   [PARTICLE name]
//     TEXTURE TEX_PFX_RED     its material is "MTL" + the name after "TEX"
//     TPAGE 0 3 cycle 0.05    first and last frame, mode (randomstart | life | cycle | random), period
//     GRAVITY 2               units per second² downwards
//     AIRRES 0.5              air-resistance time in seconds (0: none)
//     RGBFE 1                 colour from the emitter, alpha from the envelopes
//     IGNITION trail@0 pop@1  triggers: emitter@life fraction (0 birth, 1 death)
//     PS, PR                  one-value envelopes over the particle's life: size (kept), spin factor
//     PC0, PC1                four-value envelopes (red, green, blue, alpha; 0–1): colours A and B
//
// An envelope is a list of points "key:value", "key:value..maximum" or "key:x,y,z" with
// ascending keys from at most 0 to at least 1; a single point without a key ("0.4", "0.2..0.5",
// "0,0,1") is a constant over the whole life.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/pfx_format.h"

namespace {

// Stands for LIFE forever, and it is also the upper bound a numeric emitter life may reach in the
// range check of the EMITTER LIFE field.
constexpr float kForever = 1.0e6f;   // seconds: eleven and a half days

// The place Fail reports: the input path, and a line that counts up while parsing and is later set
// to each record's header line, so a name that fails to resolve points at its section.
std::string g_file;
int g_line = 0;

// Prints "file:line: why" and ends the process with status 1; it never returns, so no caller needs
// an else branch after it.
[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "%s:%d: %s\n", g_file.c_str(), g_line, why.c_str());
    std::exit(1);
}

// A parsed envelope: keys ascend, and values holds `arrays` arrays, plus one maximum array when
// withMax is set, each as long as keys. `set` lets ParseEnv refuse a second occurrence and lets
// Default leave a given envelope alone.
struct Env {
    int arrays = 0;                          // value arrays (without the keys)
    bool withMax = false;                    // a one-value group with its maximum array
    std::vector<float> keys;
    std::vector<std::vector<float>> values;  // arrays × keys
    bool set = false;
};

// One launch as read; its defaults are what the writer emits when a field is left out. `line` is
// the header line, kept for errors raised after parsing.
struct Cluster {
    std::string name, emitter;
    float delay = 0, interval = 0;
    int repeats = 0;
    float pos[3] = {0, 0, 0}, dir[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    int rgb[3] = {255, 255, 255};
    int line = 0;
};

// Particle types are kept by name and resolved to indices only after the whole file is read, so an
// emitter may name particles defined further down.
struct Emitter {
    std::string name, script;
    int shape = PFXF_SHAPE_SPHERE;
    bool outward = false, randomScale = false;
    float lifeMin = 0, lifeExtra = 0;
    std::vector<std::string> ptypes;
    Env rate, life, size, spin, mix, extents, dir, spread, speed;
    int line = 0;
};

// Each trigger pairs an emitter name with the life fraction at which it fires; both are resolved
// only at write time.
struct Particle {
    std::string name, script, texture;
    int first = 0, last = 0, mode = PFXF_FRAMES_RANDOM_START;
    float period = 0, gravity = 0, airRes = 0;
    bool rgbfe = false;
    std::vector<std::pair<std::string, float>> triggers;
    Env ps, pr, pc0, pc1;
    int line = 0;
};

// The whole string must be consumed. The empty check is needed because strtof on "" leaves end at
// the terminator, which the *end test alone would accept. "1e40" overflows to infinity and fails
// the isfinite test; "0.5x" fails the *end test.
float Number(const std::string& s, const char* what)
{
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    if (s.empty() || *end || !std::isfinite(v)) Fail(std::string("not a number for ") + what + ": \"" + s + "\"");
    return v;
}

// Bounds are inclusive. TPAGE passes the first frame as `lo` for the last frame, which is how last
// >= first is enforced.
int Integer(const std::string& s, const char* what, int lo, int hi)
{
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) Fail(std::string("not a whole number for ") + what + ": \"" + s + "\"");
    if (v < lo || v > hi) Fail(std::string(what) + " out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + "): " + s);
    return static_cast<int>(v);
}

// Empty pieces are kept: "1,,2" gives three parts, and Number then rejects the empty middle. An
// empty string gives one empty part, never an empty list.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Both bounds are inclusive counts of the words after the field name.
void Need(const std::vector<std::string>& args, size_t lo, size_t hi, const std::string& field)
{
    if (args.size() < lo || args.size() > hi)
        Fail(field + " takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) + " values");
}

// Given "0.4" for a one-value group with a maximum, the single unkeyed point is added at 0 and at
// 1, giving keys {0,1}, values[0] {0.4,0.4} and the maximum array {0.4,0.4}. "0.2..0.5" instead
// fills the maximum array with 0.5. An unkeyed point is allowed only when it is the only point.
void ParseEnv(Env& env, int arrays, bool withMax, const std::vector<std::string>& args, const std::string& field)
{
    // The set test must come before env is reset below, or a repeated field would silently replace
    // the first.
    if (env.set) Fail(field + " given twice");
    if (args.empty()) Fail(field + " needs at least one point");
    env = Env{};
    env.arrays = arrays;
    env.withMax = withMax;
    env.set = true;
    // One slot per value array, plus the maximum array at index `arrays` when withMax is set.
    env.values.assign(arrays + (withMax ? 1 : 0), {});
    for (const std::string& a : args) {
        std::string body = a;
        float key = 0;
        bool keyed = false;
        size_t colon = a.find(':');
        if (colon != std::string::npos) {
            key = Number(a.substr(0, colon), (field + " key").c_str());
            body = a.substr(colon + 1);
            keyed = true;
        } else if (args.size() != 1) {
            Fail(field + ": every point of a curve needs its key (\"key:value\")");
        }
        std::vector<float> v;
        float mx = 0;
        bool hasMax = false;
        // The maximum is split off before the commas, so "0.5:0.2..0.9" gives key 0.5, value 0.2
        // and maximum 0.9.
        size_t dots = body.find("..");
        if (dots != std::string::npos) {
            if (!withMax) Fail(field + " takes no maximum");
            mx = Number(body.substr(dots + 2), field.c_str());
            body = body.substr(0, dots);
            hasMax = true;
        }
        for (const std::string& part : Split(body, ',')) v.push_back(Number(part, field.c_str()));
        if (static_cast<int>(v.size()) != arrays)
            Fail(field + " takes " + std::to_string(arrays) + " value" + (arrays > 1 ? "s" : "") + " per point");
        // Equal keys pass the ascending test, so two points at the same key make a step. A point
        // with no "..maximum" repeats its first value in the maximum array.
        auto add = [&](float k) {
            if (!env.keys.empty() && k < env.keys.back()) Fail(field + ": keys must ascend");
            env.keys.push_back(k);
            for (int i = 0; i < arrays; i++) env.values[i].push_back(v[i]);
            if (withMax) env.values[arrays].push_back(hasMax ? mx : v[0]);
        };
        if (keyed) {
            add(key);
        } else {
            add(0.0f);
            add(1.0f);
        }
    }
    // A lone keyed point such as "0:1" fails here, because only an unkeyed point is spread over
    // both ends.
    if (env.keys.size() < 2) Fail(field + ": a curve needs at least two points");
    if (env.keys.size() > static_cast<size_t>(PFXF_MaxKeys)) Fail(field + ": more than " + std::to_string(PFXF_MaxKeys) + " points");
    if (env.keys.front() > 0.0f || env.keys.back() < 1.0f) Fail(field + ": keys must run from 0 (or less) to 1 (or more)");
}

// An envelope left out: a constant.
void Default(Env& env, int arrays, bool withMax, std::vector<float> v)
{
    // `v` must hold at least `arrays` values. The layout mirrors ParseEnv's constant case, with
    // the maximum array copying v[0], so the writer treats given and defaulted envelopes alike.
    if (env.set) return;
    env.arrays = arrays;
    env.withMax = withMax;
    env.keys = {0.0f, 1.0f};
    env.values.clear();
    for (int i = 0; i < arrays; i++) env.values.push_back({v[i], v[i]});
    if (withMax) env.values.push_back({v[0], v[0]});
    env.set = true;
}

void CopyName(char* dst, const std::string& name, const char* what)
{
    // The name must leave at least one byte of PFXF_NameSize for the terminator.
    if (name.size() >= PFXF_NameSize) Fail(std::string(what) + " name longer than 31 characters: " + name);
    // Zero-filling first leaves the name terminated and the rest of the field at zero.
    std::memset(dst, 0, PFXF_NameSize);
    std::memcpy(dst, name.data(), name.size());
}

// Builds the image in memory; Put appends the raw bytes of a value as it sits in memory, in host
// byte order.
struct Writer {
    std::vector<uint8_t> out;
    template <class T>
    void Put(const T& v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    }
    // Writes every key, then each value array in turn, and stores the key count through `count`,
    // which points into a local copy of a record.
    void Arrays(const Env& e, int32_t* count)
    {
        *count = static_cast<int32_t>(e.keys.size());
        for (float k : e.keys) Put(k);
        for (const std::vector<float>& a : e.values)
            for (float f : a) Put(f);
    }
    // A uint32 length followed by the bytes, with no terminator.
    void Script(const std::string& s)
    {
        Put(static_cast<uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
};

// Returns the first entry with that name, or -1. Emitter and particle names are unique because
// duplicates fail at their headers.
template <class T>
int IndexOf(const std::vector<T>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].name == name) return static_cast<int>(i);
    return -1;
}

// Only these four lowercase words are accepted; the error lists them.
int Mode(const std::string& s)
{
    static const std::map<std::string, int> kModes = {{"randomstart", PFXF_FRAMES_RANDOM_START},
        {"life", PFXF_FRAMES_BY_LIFE}, {"cycle", PFXF_FRAMES_CYCLE}, {"random", PFXF_FRAMES_RANDOM}};
    auto it = kModes.find(s);
    if (it == kModes.end()) Fail("unknown frame mode \"" + s + "\" (randomstart, life, cycle, random)");
    return it->second;
}

// Exactly three numbers, copied in x, y, z order.
void Vec(float* dst, const std::vector<std::string>& args, const std::string& field)
{
    Need(args, 3, 3, field);
    for (int i = 0; i < 3; i++) dst[i] = Number(args[i], field.c_str());
}

} // namespace

// Exits 2 for usage and 1 for every other failure, including those raised through Fail.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pfxc IN.pfx OUT\n");
        return 2;
    }
    g_file = argv[1];
    std::ifstream in(g_file);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", g_file.c_str());
        return 1;
    }
    std::vector<Cluster> clusters;
    std::vector<Emitter> emitters;
    std::vector<Particle> particles;
    // A field always applies to the record most recently opened by a header.
    enum { NONE, CLUSTER, EMITTER, PARTICLE } section = NONE;
    std::string raw;
    while (std::getline(in, raw)) {
        g_line++;
        // Text from the first "#" on is dropped before splitting, so a line holding only a comment
        // or spaces is skipped by the next test.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::string field;
        if (!(words >> field)) continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        // A header is any line whose first word begins with "[". Kind and name are read as words
        // up to the "]", so words after the name, and anything after the "]", are ignored.
        if (field[0] == '[') {
            std::string head = line.substr(line.find('[') + 1);
            size_t close = head.find(']');
            if (close == std::string::npos) Fail("section header without \"]\"");
            std::istringstream hw(head.substr(0, close));
            std::string kind, name;
            hw >> kind >> name;
            if (name.empty()) Fail("section needs a name: [" + kind + " name]");
            // Cluster names are not checked for duplicates, unlike emitter and particle names.
            if (kind == "CLUSTER") {
                section = CLUSTER;
                clusters.push_back(Cluster{});
                clusters.back().name = name;
                clusters.back().line = g_line;
            } else if (kind == "EMITTER") {
                if (IndexOf(emitters, name) >= 0) Fail("emitter " + name + " defined twice");
                section = EMITTER;
                emitters.push_back(Emitter{});
                emitters.back().name = name;
                emitters.back().line = g_line;
            } else if (kind == "PARTICLE") {
                if (IndexOf(particles, name) >= 0) Fail("particle " + name + " defined twice");
                section = PARTICLE;
                particles.push_back(Particle{});
                particles.back().name = name;
                particles.back().line = g_line;
            } else {
                Fail("unknown section \"" + kind + "\" (CLUSTER, EMITTER, PARTICLE)");
            }
            continue;
        }
        if (section == NONE) Fail("field \"" + field + "\" outside a section");
        if (section == CLUSTER) {
            Cluster& c = clusters.back();
            if (field == "EMITTER") {
                Need(args, 1, 1, field);
                c.emitter = args[0];
            } else if (field == "LIFE") {
                // The interval test also runs when only a delay is given; the interval then keeps
                // its earlier value, which starts at 0.
                Need(args, 1, 3, field);
                c.delay = Number(args[0], "delay");
                if (c.delay < 0) Fail("delay must not be negative");
                if (args.size() > 1) c.interval = Number(args[1], "interval");
                if (c.interval < 0) Fail("interval must not be negative");
                if (args.size() > 2) c.repeats = Integer(args[2], "extra firings", 0, 1000);
            } else if (field == "MATCHOFFSET") {
                Vec(c.pos, args, field);
            } else if (field == "ED") {
                Vec(c.dir, args, field);
            } else if (field == "UP") {
                Vec(c.up, args, field);
            } else if (field == "RGBFE") {
                Need(args, 3, 3, field);
                for (int i = 0; i < 3; i++) c.rgb[i] = Integer(args[i], "colour", 0, 255);
            } else {
                Fail("unknown CLUSTER field \"" + field + "\"");
            }
        } else if (section == EMITTER) {
            Emitter& e = emitters.back();
            if (field == "TYPE") {
                Need(args, 1, 3, field);
                if (args[0] == "sphere") e.shape = PFXF_SHAPE_SPHERE;
                else if (args[0] == "box") e.shape = PFXF_SHAPE_BOX;
                else Fail("unknown shape \"" + args[0] + "\" (sphere, box)");
                // The optional words may come in any order, and repeating one has no further
                // effect.
                for (size_t i = 1; i < args.size(); i++) {
                    if (args[i] == "outward") e.outward = true;
                    else if (args[i] == "randomscale") e.randomScale = true;
                    else Fail("unknown TYPE word \"" + args[i] + "\" (outward, randomscale)");
                }
            } else if (field == "LIFE") {
                Need(args, 1, 2, field);
                // "forever": as long as whatever holds it lives (it is stopped, never runs out).
                e.lifeMin = args[0] == "forever" ? kForever : Number(args[0], "life");
                if (args.size() > 1) e.lifeExtra = Number(args[1], "life");
                if (e.lifeMin < 0 || e.lifeExtra < 0 || e.lifeMin > kForever || e.lifeExtra > 600)
                    Fail("life out of range (0 to 600 s, or forever)");
            } else if (field == "PTYPES") {
                // A second PTYPES line replaces the first list rather than adding to it.
                Need(args, 1, PFXF_MaxEmitterPTypes, field);
                e.ptypes = args;
            } else if (field == "SCRIPT") {
                // Keeps the rest of the line after the word, with its leading space and with any
                // "#" comment already removed: "SCRIPT go now" stores " go now".
                e.script = line.substr(line.find("SCRIPT") + 6);
            } else if (field == "ER") ParseEnv(e.rate, 1, true, args, field);
            else if (field == "PLT") ParseEnv(e.life, 1, true, args, field);
            else if (field == "PSM") ParseEnv(e.size, 1, true, args, field);
            else if (field == "PRM") ParseEnv(e.spin, 1, true, args, field);
            else if (field == "PCR") ParseEnv(e.mix, 1, true, args, field);
            else if (field == "EOD") ParseEnv(e.extents, 3, false, args, field);
            else if (field == "ED") ParseEnv(e.dir, 3, false, args, field);
            else if (field == "ERD") ParseEnv(e.spread, 3, false, args, field);
            else if (field == "EV") ParseEnv(e.speed, 1, true, args, field);
            else Fail("unknown EMITTER field \"" + field + "\"");
        } else {
            Particle& p = particles.back();
            if (field == "TEXTURE") {
                Need(args, 1, 1, field);
                p.texture = args[0];
                // rfind with position 0 tests only for a prefix, so a name such as "MY_TEX_A" is
                // refused.
                if (p.texture.rfind("TEX_", 0) != 0) Fail("texture must be a TEX_ name");
            } else if (field == "TPAGE") {
                Need(args, 2, 4, field);
                p.first = Integer(args[0], "first frame", 0, PFXF_MaxFrame);
                // Using the first frame as the lower bound forces last >= first.
                p.last = Integer(args[1], "last frame", p.first, PFXF_MaxFrame);
                if (args.size() > 2) p.mode = Mode(args[2]);
                if (args.size() > 3) p.period = Number(args[3], "frame period");
                if (p.period < 0) Fail("frame period must not be negative");
                // Both cycling modes require a positive period; randomstart and life may keep 0.
                if ((p.mode == PFXF_FRAMES_CYCLE || p.mode == PFXF_FRAMES_RANDOM) && p.period <= 0)
                    Fail("cycling frames need a period above 0");
            } else if (field == "GRAVITY") {
                Need(args, 1, 1, field);
                p.gravity = Number(args[0], "gravity");
            } else if (field == "AIRRES") {
                Need(args, 1, 1, field);
                p.airRes = Number(args[0], "air resistance");
                if (p.airRes < 0) Fail("air resistance must not be negative");
            } else if (field == "RGBFE") {
                Need(args, 1, 1, field);
                // Only 0 or 1 is accepted, then stored as a flag.
                p.rgbfe = Integer(args[0], "RGBFE", 0, 1) != 0;
            } else if (field == "IGNITION") {
                Need(args, 1, PFXF_MaxTriggers, field);
                for (const std::string& a : args) {
                    // The split is at the first "@". An empty emitter name before it passes here
                    // and fails later, when names are resolved.
                    size_t at = a.find('@');
                    if (at == std::string::npos) Fail("IGNITION points are emitter@fraction");
                    float f = Number(a.substr(at + 1), "life fraction");
                    if (f < 0 || f > 1) Fail("life fraction out of range (0 to 1)");
                    p.triggers.push_back({a.substr(0, at), f});
                }
            } else if (field == "SCRIPT") {
                p.script = line.substr(line.find("SCRIPT") + 6);
            } else if (field == "PS") ParseEnv(p.ps, 1, false, args, field);
            else if (field == "PR") ParseEnv(p.pr, 1, false, args, field);
            else if (field == "PC0") ParseEnv(p.pc0, 4, false, args, field);
            else if (field == "PC1") ParseEnv(p.pc1, 4, false, args, field);
            else Fail("unknown PARTICLE field \"" + field + "\"");
        }
    }

    // Counts are checked only after the whole file is read, so the error line is the last line of
    // the file.
    if (clusters.empty()) Fail("no [CLUSTER]: the effect would never fire");
    if (clusters.size() > PFXF_MaxLaunches || emitters.size() > PFXF_MaxEmitters || particles.size() > PFXF_MaxPTypes)
        Fail("more than 20 clusters, emitters or particles");

    // The image is written in order: header, every launch, every emitter record, every particle
    // record, then the variable arrays and scripts. The patch step below locates records from
    // PFXF_LaunchStart and the record sizes, so nothing may be written between them.
    Writer w;
    PfxHeader h{};
    h.launchCount = static_cast<int32_t>(clusters.size());
    h.emitterCount = static_cast<int32_t>(emitters.size());
    h.ptypeCount = static_cast<int32_t>(particles.size());
    w.Put(h);
    for (const Cluster& c : clusters) {
        // Setting g_line to the header line makes a failed name lookup report the cluster's own
        // section.
        g_line = c.line;
        PfxLaunch l{};
        CopyName(l.name, c.name, "cluster");
        l.delay = c.delay;
        l.emitter = IndexOf(emitters, c.emitter);
        if (l.emitter < 0) Fail("cluster " + c.name + " fires an unknown emitter \"" + c.emitter + "\"");
        l.interval = c.interval;
        l.repeats = c.repeats;
        std::memcpy(l.pos, c.pos, sizeof l.pos);
        std::memcpy(l.dir, c.dir, sizeof l.dir);
        std::memcpy(l.up, c.up, sizeof l.up);
        std::memcpy(l.rgb, c.rgb, sizeof l.rgb);
        w.Put(l);
    }
    std::vector<PfxEmitter> erecs;
    for (Emitter& e : emitters) {
        g_line = e.line;
        // Zero-initialised, so every envelope count stays 0 until the second pass writes the
        // arrays and patches the counts.
        PfxEmitter r{};
        CopyName(r.name, e.name, "emitter");
        r.shape = e.shape;
        r.lifeMin = e.lifeMin;
        r.lifeExtra = e.lifeExtra;
        r.ptypeCount = static_cast<int32_t>(e.ptypes.size());
        for (size_t i = 0; i < e.ptypes.size(); i++) {
            r.ptypes[i] = IndexOf(particles, e.ptypes[i]);
            if (r.ptypes[i] < 0) Fail("emitter " + e.name + " names an unknown particle \"" + e.ptypes[i] + "\"");
        }
        r.outward = e.outward;
        r.randomScale = e.randomScale;
        // Defaults are applied to the parsed emitter, not to the record, because the arrays are
        // written only in the second pass.
        Default(e.rate, 1, true, {10});
        Default(e.life, 1, true, {1});
        Default(e.size, 1, true, {0.2f});
        Default(e.spin, 1, true, {0});
        Default(e.mix, 1, true, {0});
        Default(e.extents, 3, false, {0, 0, 0});
        Default(e.dir, 3, false, {0, 1, 0});
        Default(e.spread, 3, false, {0, 0, 0});
        Default(e.speed, 1, true, {1});
        erecs.push_back(r);
        w.Put(r);
    }
    for (Particle& p : particles) {
        g_line = p.line;
        PfxPType r{};
        CopyName(r.name, p.name, "particle");
        if (p.texture.empty()) Fail("particle " + p.name + " has no TEXTURE");
        CopyName(r.texture, p.texture, "texture");
        r.triggerCount = static_cast<int32_t>(p.triggers.size());
        for (size_t i = 0; i < p.triggers.size(); i++) {
            r.triggerEmitter[i] = IndexOf(emitters, p.triggers[i].first);
            if (r.triggerEmitter[i] < 0) Fail("particle " + p.name + " ignites an unknown emitter \"" + p.triggers[i].first + "\"");
            r.triggerAt[i] = p.triggers[i].second;
        }
        r.gravity = p.gravity;
        r.airRes = p.airRes;
        r.alphaOnly = p.rgbfe;
        r.firstFrame = p.first;
        r.lastFrame = p.last;
        r.frameMode = p.mode;
        r.framePeriod = p.period;
        // The colour defaults are mid-grey and fully opaque in both colour envelopes.
        Default(p.ps, 1, false, {1});
        Default(p.pr, 1, false, {1});
        Default(p.pc0, 4, false, {0.5f, 0.5f, 0.5f, 1});
        Default(p.pc1, 4, false, {0.5f, 0.5f, 0.5f, 1});
        w.Put(r);
    }
    // The arrays, in record order; the counts go back into the records.
    size_t emitterAt = PFXF_LaunchStart + clusters.size() * sizeof(PfxLaunch);
    size_t ptypeAt = emitterAt + emitters.size() * sizeof(PfxEmitter);
    for (size_t i = 0; i < emitters.size(); i++) {
        const Emitter& e = emitters[i];
        PfxEmitter r;
        std::memcpy(&r, &w.out[emitterAt + i * sizeof r], sizeof r);
        // This order (rate, life, size, spin, mix, extents, direction, spread, speed, then the
        // script) is the order in which the arrays appear in the file.
        w.Arrays(e.rate, &r.rate.count);
        w.Arrays(e.life, &r.life.count);
        w.Arrays(e.size, &r.size.count);
        w.Arrays(e.spin, &r.spin.count);
        w.Arrays(e.mix, &r.mix.count);
        w.Arrays(e.extents, &r.extents.count);
        w.Arrays(e.dir, &r.dir.count);
        w.Arrays(e.spread, &r.spread.count);
        w.Arrays(e.speed, &r.speed.count);
        w.Script(e.script);
        std::memcpy(&w.out[emitterAt + i * sizeof r], &r, sizeof r);
    }
    for (size_t i = 0; i < particles.size(); i++) {
        const Particle& p = particles[i];
        PfxPType r;
        std::memcpy(&r, &w.out[ptypeAt + i * sizeof r], sizeof r);
        // Each particle gets its size, spin, colour A and colour B arrays, then its script, after
        // all emitter arrays.
        w.Arrays(p.ps, &r.sizeOverLife.count);
        w.Arrays(p.pr, &r.spinFactor.count);
        w.Arrays(p.pc0, &r.colourA.count);
        w.Arrays(p.pc1, &r.colourB.count);
        w.Script(p.script);
        std::memcpy(&w.out[ptypeAt + i * sizeof r], &r, sizeof r);
    }

    // The game's own check, on a copy (the check fills offsets the file leaves at 0).
    std::vector<uint32_t> aligned((w.out.size() + 3) / 4);
    // A buffer of uint32 gives the layout check 4-byte-aligned data: 1234 bytes round up to 309
    // words. The spare tail bytes are zero, and the size passed is still the exact byte count.
    std::memcpy(aligned.data(), w.out.data(), w.out.size());
    char why[128] = "";
    g_line = 0;
    if (!PFXF_Layout(reinterpret_cast<uint8_t*>(aligned.data()), w.out.size(), why, sizeof why))
        Fail(std::string("the game would refuse this effect: ") + why);

    std::FILE* f = std::fopen(argv[2], "wb");
    // fclose is checked too, because a buffered write error may show up only when the file is
    // closed.
    if (!f || std::fwrite(w.out.data(), 1, w.out.size(), f) != w.out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
