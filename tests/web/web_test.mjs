// web_test.mjs — the web page in headless Chromium, driven by puppeteer-core (the web stage's
// tests run it, tests/web/checks.cmake).
//
//   node web_test.mjs WEB_DIR WORK_DIR NATIVE_DIR CHECK
//
// WEB_DIR is the web stage's folder, served here from a local server; WORK_DIR holds the native
// harness's runs of the sessions (web_test.sh session), a folder per session with its
// session.txt, script.txt, trace.txt and sound.txt (the scripted one also last.bmp).
// NATIVE_DIR is the native build with tests/libm_check. CHECK is one of harness, libm, page,
// keys and trace:SESSION (SESSION a folder of WORK_DIR; for the scripted one also the end and
// canvas). The checks:
//   no harness  the page's program holds nothing of the harness or the bots
//   libm      libm_check (tests/device/libm_check.cpp) built for the page, under node: sin and
//             cos of the particles' 360 angles give the build machine's bits; so do a sweep
//             over [-50, 50) and large arguments, against glibc's generic code (on an x86-64
//             with FMA glibc picks a variant that rounds some of those otherwise)
//   page      index.html loads and shows the title with no console error, no failed request;
//             the picture is enlarged by a whole factor
//   sound     after the first key press the audio node's blocks hold samples that are not zero
//   trace     the test variant (harness.html) plays a session of WORK_DIR on the virtual clock
//             (the scripted one, or the console comparison's bot in random play or in levels
//             won in a row) and writes the very trace, mixer log (the channels the mixer picks
//             aside: a matter of real time) and saved screens (every 100 frames in the bots'
//             sessions) the native harness wrote
//   the end   after the scripted session's Quit the page says so and offers to start again
//   canvas    the canvas then holds the session's last frame, a title frame, pixel for pixel the
//             native harness's saved screen (as the 5-6-5 screen holds them)
//   keys      on the real clock, a bare press is seen for a frame; keys held on the page start
//             a game, move the marker and go back to the title (read from the trace)
// After page the figures: the time from navigation to the title, and the script time per frame
// in play (Chromium's own count of script time over the frames shown). The last line says how
// many checks passed; none is a failure.

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [webDir, workDir, nativeDir, check] = process.argv.slice(2);
if (!webDir || !workDir || !nativeDir || !check) {
    console.error("usage: node web_test.mjs WEB_DIR WORK_DIR NATIVE_DIR harness|libm|page|keys|trace:SESSION");
    process.exit(2);
}
// Hang guards only: far beyond what a check needs on a slow machine.
const guardScale = Number(process.env.PAX_GUARD_SCALE || 1);
const guard = 60000 * guardScale;
const traceExtra = process.env.PAX_TRACE_EXTRA || "";
fs.mkdirSync(workDir, { recursive: true });

let passed = 0, failed = 0;
function verdict(name, ok, detail) {
    console.log(`web: ${name}: ${ok ? "ok" : "FAILED"}${detail ? " (" + detail + ")" : ""}`);
    ok ? passed++ : failed++;
}

// Chromium: PAX_CHROMIUM, or the first of Debian's names found on PATH.
function findChromium() {
    if (process.env.PAX_CHROMIUM)
        return process.env.PAX_CHROMIUM;
    for (const dir of (process.env.PATH || "").split(":"))
        for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
            const file = path.join(dir, name);
            if (fs.existsSync(file))
                return file;
        }
    throw new Error("no chromium on PATH (set PAX_CHROMIUM)");
}

// The local server: the page's files, with the types a browser insists on for WebAssembly.
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream" };
const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://x").pathname) || "index.html";
    const file = path.join(webDir, name);
    if (!fs.existsSync(file)) {
        response.writeHead(404);
        response.end();
        return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(name)] || "application/octet-stream",
                              "Cache-Control": "no-store" });
    fs.createReadStream(file).pipe(response);
});
let origin, userDataDir, browser;

// The local server and Chromium, started for the first page.
async function startBrowser() {
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
    userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "paxweb-chromium-"));
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  `--user-data-dir=${userDataDir}`];
    if (process.getuid?.() === 0)
        args.push("--no-sandbox");
    browser = await puppeteer.launch({ executablePath: findChromium(), headless: false, args,
                                       ignoreDefaultArgs: ["--mute-audio"], protocolTimeout: guard });
}

// Opens a page, recording its console errors, script errors and failed requests.
async function open(file, setup) {
    if (!browser)
        await startBrowser();
    const page = await browser.newPage();
    page.problems = [];
    page.on("console", (m) => m.type() === "error" && page.problems.push("console: " + m.text()));
    page.on("pageerror", (e) => page.problems.push("script: " + e.message));
    page.on("requestfailed", (r) => page.problems.push("request failed: " + r.url()));
    page.on("response", (r) => r.status() >= 400 && page.problems.push(`HTTP ${r.status()}: ${r.url()}`));
    if (setup)
        await page.evaluateOnNewDocument((s) => { window.paxTestSetup = s; }, setup);
    await page.goto(`${origin}/${file}`, { waitUntil: "load", timeout: guard });
    return page;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Holds a key for ms milliseconds of real time.
async function hold(page, key, ms) {
    await page.keyboard.down(key);
    await sleep(ms);
    await page.keyboard.up(key);
}

// The test variant's trace so far, one object of its columns per frame.
async function traceOf(page) {
    const text = await page.evaluate(() => {
        try { return FS.readFile("/trace.txt", { encoding: "utf8" }); } catch (e) { return ""; }
    });
    return text.split("\n").filter((l) => l).map((l) =>
        Object.fromEntries(l.split(" ").map((kv) => kv.split("="))));
}

// Waits until the test variant's newest frame satisfies test; that frame, or null.
async function untilFrame(page, test, ms = guard) {
    const end = Date.now() + ms;
    while (Date.now() < end) {
        const frames = await traceOf(page);
        if (frames.length && test(frames[frames.length - 1]))
            return frames[frames.length - 1];
        await sleep(100);
    }
    return null;
}

// A 24-bit BMP (SDL's saved screens) as { w, h, rgb }.
function readBmp(file) {
    const b = fs.readFileSync(file);
    const offset = b.readUInt32LE(10), w = b.readInt32LE(18), height = b.readInt32LE(22);
    if (b.readUInt16LE(28) !== 24)
        throw new Error(`${file}: not a 24-bit BMP`);
    const h = Math.abs(height), stride = Math.ceil(w * 3 / 4) * 4;
    const rgb = new Uint8Array(w * h * 3);
    for (let y = 0; y < h; y++) {
        const row = offset + (height > 0 ? h - 1 - y : y) * stride;
        for (let x = 0; x < w; x++) {
            rgb[(y * w + x) * 3] = b[row + x * 3 + 2];
            rgb[(y * w + x) * 3 + 1] = b[row + x * 3 + 1];
            rgb[(y * w + x) * 3 + 2] = b[row + x * 3];
        }
    }
    return { w, h, rgb };
}

const to565 = (r, g, b) => ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);

// The mixer log with the channels the mixer picked left out: which channel is free is a matter
// of the real time the sound took to play, not of the game.
const withoutChannels = (log) => log.replace(/^(.*call=Mix_PlayChannelTimed.*?) result=-?\d+/gm, "$1");

// Plays one session in the test variant on the virtual clock and compares its trace and mixer
// log with the native harness's; the page and what it recorded.
async function playSession(s) {
    const dir = path.join(workDir, s.name);
    const scriptFile = path.join(dir, "script.txt");
    const env = { PAX_SCRIPT: "/script.txt", PAX_TRACE: "/trace.txt", PAX_SOUNDLOG: "/sound.txt",
                  PAX_SHOT_DIR: "/shots", PAX_TRACE_EXTRA: traceExtra, PAX_MAX_SECONDS: "0" };
    if (s.bot !== "-")
        Object.assign(env, { PAX_BOT: s.bot, PAX_BOT_ARG: s.arg });
    const files = { "/script.txt": fs.existsSync(scriptFile) ? fs.readFileSync(scriptFile, "utf8") : "" };
    const session = await open("harness.html", { dirs: ["/shots"], files, env });
    const started = Date.now();
    await session.waitForFunction(() => window.Module && Module.paxExitCode !== undefined, { timeout: guard });
    const seconds = (Date.now() - started) / 1000;
    const result = await session.evaluate(() => {
        const canvas = document.getElementById("screen");
        const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        return {
            code: Module.paxExitCode,
            trace: FS.readFile("/trace.txt", { encoding: "utf8" }),
            sound: FS.readFile("/sound.txt", { encoding: "utf8" }),
            w: canvas.width, h: canvas.height, pixels: Array.from(pixels),
            ended: getComputedStyle(document.getElementById("ended")).display !== "none",
            shots: Object.fromEntries(FS.readdir("/shots").filter((n) => n.endsWith(".bmp")).map((n) =>
                [n, btoa(Array.from(FS.readFile("/shots/" + n), (c) => String.fromCharCode(c)).join(""))])),
        };
    });
    // The saved screens, byte for byte.
    const nativeShots = fs.readdirSync(path.join(dir, "shots")).filter((n) => n.endsWith(".bmp")).sort();
    const otherShots = nativeShots.filter((n) =>
        !result.shots[n] || !Buffer.from(result.shots[n], "base64").equals(fs.readFileSync(path.join(dir, "shots", n))));
    const shotsSame = otherShots.length === 0 && Object.keys(result.shots).length === nativeShots.length;
    fs.writeFileSync(path.join(dir, "web-trace.txt"), result.trace);
    fs.writeFileSync(path.join(dir, "web-sound.txt"), result.sound);
    const nativeTrace = fs.readFileSync(path.join(dir, "trace.txt"), "utf8");
    const nativeSound = fs.readFileSync(path.join(dir, "sound.txt"), "utf8");
    const frames = nativeTrace.split("\n").filter((l) => l).length;
    let detail;
    if (result.code !== 0) {
        detail = `exit status ${result.code}`;
    } else if (result.trace !== nativeTrace) {
        const x = nativeTrace.split("\n"), y = result.trace.split("\n");
        const i = x.findIndex((l, n) => l !== y[n]);
        detail = `first difference at frame ${i + 1}: native "${(x[i] || "").slice(0, 300)}", page "${(y[i] || "").slice(0, 300)}"`;
    } else if (withoutChannels(result.sound) !== withoutChannels(nativeSound)) {
        detail = "the mixer logs differ";
    } else if (!shotsSame) {
        detail = `${otherShots.length} of ${nativeShots.length} saved screens differ or are missing, first ${otherShots[0]}` +
                 ` (the page saved ${Object.keys(result.shots).length})`;
    } else if (session.problems.length) {
        detail = session.problems.slice(0, 3).join("; ");
    } else {
        detail = `${frames} frames, ${nativeSound.split("\n").length - 1} mixer calls, ${nativeShots.length} saved screens,` +
                 ` the same bytes; ${seconds.toFixed(1)} s in the browser`;
    }
    verdict(`trace (${s.name})`, result.code === 0 && result.trace === nativeTrace &&
            withoutChannels(result.sound) === withoutChannels(nativeSound) && shotsSame && frames > 100 &&
            session.problems.length === 0, detail);
    return { session, result };
}

// The canvas against the native harness's saved screen of the same frame: the same 5-6-5 value
// at every pixel, each widened exactly, and enough of the picture lit to prove something.
function checkCanvas(result, shot) {
    let differ = 0, lit = 0, unwidened = 0;
    if (shot.w === result.w && shot.h === result.h) {
        for (let i = 0; i < shot.w * shot.h; i++) {
            const [r, g, b] = [result.pixels[4 * i], result.pixels[4 * i + 1], result.pixels[4 * i + 2]];
            const value = to565(r, g, b);
            if (value !== to565(shot.rgb[3 * i], shot.rgb[3 * i + 1], shot.rgb[3 * i + 2]))
                differ++;
            if (value)
                lit++;
            // The canvas widens each 5-6-5 value by repeating its top bits.
            const w = [(value >> 11) << 3 | (value >> 13), ((value >> 5) & 63) << 2 | ((value >> 9) & 3),
                       (value & 31) << 3 | ((value >> 2) & 7)];
            if (w[0] !== r || w[1] !== g || w[2] !== b || result.pixels[4 * i + 3] !== 255)
                unwidened++;
        }
    }
    verdict("canvas", shot.w === result.w && shot.h === result.h && differ === 0 && unwidened === 0 && lit > 1000,
            `${result.w}x${result.h} against the native ${shot.w}x${shot.h}: ${differ} pixels differ,` +
            ` ${lit} not black, ${unwidened} not widened exactly`);
}

// The lines of a libm_check run that start with one of the words. The output goes to a file:
// emscripten's program would lose what a pipe does not take at once.
function libmLines(command, args, env, words) {
    const file = path.join(workDir, "libm.txt");
    const out = fs.openSync(file, "w");
    execFileSync(command, args, { env: { ...process.env, ...env }, stdio: ["ignore", out, "inherit"] });
    fs.closeSync(out);
    return fs.readFileSync(file, "utf8").split("\n").filter((l) => words.includes(l.split(" ")[0]));
}

// Counts the lines of the page's libm_check that differ from the native one's.
function sameLibm(name, nativeEnv, words) {
    const page = libmLines("node", ["--no-experimental-fetch", path.join(webDir, "game/tests/libm_check.js")], {}, words);
    const native = libmLines(path.join(nativeDir, "tests/libm_check"), [], nativeEnv, words);
    const differ = native.filter((l, i) => l !== page[i]).length + Math.abs(native.length - page.length);
    verdict(name, native.length > 0 && differ === 0, `${differ} of ${native.length} lines differ`);
}

// Nothing of the harness or the bots in the page's program: the harness's settings and
// messages, the bots' file names and entry points are in the test variant only.
function holdsNoHarness() {
    const marks = ["PAX_SCRIPT", "paxharness", "libpaxtracebot.so", "paxBotFrame"];
    const found = ["paxteron.wasm", "paxteron.js"].flatMap((f) => {
        const bytes = fs.readFileSync(path.join(webDir, f));
        return marks.filter((m) => bytes.includes(m)).map((m) => `${m} in ${f}`);
    });
    const variant = fs.readFileSync(path.join(webDir, "paxteron-harness.wasm"));
    verdict("no harness", found.length === 0 && marks.every((m) => variant.includes(m)),
            found.length ? found.join(", ") : "the page's program holds none of what the test variant does");
}

// The page, its title and its sound, then the figures of a game in play.
async function checkPage() {
    const page = await open("index.html");
    await page.waitForFunction(() => window.Module && Module.paxFrames > 0, { timeout: guard });
    const title = await page.evaluate(() => ({
        firstFrame: Module.paxFirstFrame,
        width: document.getElementById("screen").style.width,
        height: document.getElementById("screen").style.height,
        canvas: [document.getElementById("screen").width, document.getElementById("screen").height],
        viewport: [window.innerWidth, window.innerHeight],
    }));
    const k = parseInt(title.width) / title.canvas[0];
    await sleep(1000);
    verdict("page", page.problems.length === 0 && Number.isInteger(k) && k >= 1 &&
            parseInt(title.height) === k * title.canvas[1],
            page.problems.length ? page.problems.slice(0, 3).join("; ") :
            `title after ${title.firstFrame.toFixed(0)} ms, ${title.canvas.join("x")} shown ${k} times in a ${title.viewport.join("x")} window`);

    // A key the title ignores starts the sound; the title's music then plays.
    await hold(page, "ArrowLeft", 200);
    await sleep(3000);
    const tap = await page.evaluate(() => Module.paxAudioTap);
    verdict("sound", tap.loud > 0 && tap.peak > 64,
            `${tap.blocks} blocks pulled in 3 s, ${tap.loud} of them not silent, peak ${tap.peak}`);

    // Script time per frame in play: a game started with a held Space, 5 s of play.
    await hold(page, "Space", 300);
    await sleep(1500);
    await page.keyboard.down("ArrowRight");
    const before = await page.metrics(), framesBefore = await page.evaluate(() => Module.paxFrames);
    await sleep(5000);
    const after = await page.metrics(), framesAfter = await page.evaluate(() => Module.paxFrames);
    await page.keyboard.up("ArrowRight");
    const frames = framesAfter - framesBefore;
    const scriptMs = (after.ScriptDuration - before.ScriptDuration) * 1000;
    const taskMs = (after.TaskDuration - before.TaskDuration) * 1000;
    console.log(`web: figures: load to title ${title.firstFrame.toFixed(0)} ms (navigation start to the first frame, local server);` +
                ` in play ${frames} frames in 5 s (${(frames / 5).toFixed(1)} a second), script time` +
                ` ${(scriptMs / frames).toFixed(2)} ms a frame (goal <= 2: ${scriptMs / frames <= 2 ? "met" : "missed"}),` +
                ` all of the page's tasks ${(taskMs / frames).toFixed(2)} ms a frame`);
    if (page.problems.length)
        verdict("page in play", false, page.problems.slice(0, 3).join("; "));
    await page.close();
}

// The session of WORK_DIR/NAME (its session.txt: "NAME BOT BOT_ARG...", BOT "-" for a scripted
// session without one) on the virtual clock; after the scripted one's Quit, the end and the canvas.
async function checkSession(name) {
    const [, bot, ...arg] = fs.readFileSync(path.join(workDir, name, "session.txt"), "utf8").trim().split(" ");
    const { session, result } = await playSession({ name, bot, arg: arg.join(" ") });
    if (name === "script") {
        verdict("the end", result.ended, "the page says the game has ended and offers to start again");
        checkCanvas(result, readBmp(path.join(workDir, name, "last.bmp")));
    }
    await session.close();
}

// Held keys on the real clock.
async function checkKeys() {
    const live = await open("harness.html", {
        env: { PAX_CLOCK: "real", PAX_TRACE: "/trace.txt", PAX_TRACE_EXTRA: "CLEFT", PAX_MAX_SECONDS: "0" },
    });
    const steps = [];
    const onTitle = await untilFrame(live, (f) => f.GameState === "1");
    // A bare press, its key let go in the same moment (both events in one task of the page, so
    // that no frame can come between), still holds its flag for a frame (the title ignores Left).
    const pressedAt = (await traceOf(live)).length;
    await live.evaluate(() => {
        for (const type of ["keydown", "keyup"])
            window.dispatchEvent(new KeyboardEvent(type, { code: "ArrowLeft", key: "ArrowLeft" }));
    });
    await sleep(500);
    const seen = (await traceOf(live)).slice(pressedAt).filter((f) => f.CLEFT === "1").length;
    steps.push(`a bare press of Left seen in ${seen} frame(s)`);
    await live.keyboard.down("Space");
    const playing = await untilFrame(live, (f) => f.GameState === "4");
    await live.keyboard.up("Space");
    steps.push(playing ? "Space started a game" : "Space held: no game");
    let moved = null;
    if (playing) {
        const start = await untilFrame(live, () => true);
        await hold(live, "ArrowRight", 700);
        const end = await untilFrame(live, () => true);
        moved = Number(end.playerx) - Number(start.playerx);
        steps.push(`Right held 700 ms moved the marker ${moved} pixels`);
    }
    await live.keyboard.down("Escape");
    const back = playing ? await untilFrame(live, (f) => f.GameState === "1", 10000 * guardScale) : null;
    await live.keyboard.up("Escape");
    steps.push(back ? "Escape went back to the title" : "Escape held: still no title");
    verdict("keys", onTitle && seen >= 1 && playing && moved > 0 && back && live.problems.length === 0,
            live.problems.length ? live.problems.slice(0, 3).join("; ") : steps.join(", "));
    await live.close();
}

try {
    if (check === "harness")
        holdsNoHarness();
    else if (check === "libm") {
        sameLibm("libm (the particles' angles)", {}, ["step"]);
        sameLibm("libm (sweep, glibc's generic code)", { GLIBC_TUNABLES: "glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4" }, ["sweep", "large"]);
    } else if (check === "page")
        await checkPage();
    else if (check === "keys")
        await checkKeys();
    else if (check.startsWith("trace:"))
        await checkSession(check.slice("trace:".length));
    else
        verdict(check, false, "no such check");
} catch (e) {
    verdict("run", false, e.message);
} finally {
    if (browser) {
        await browser.close();
        server.close();
        fs.rmSync(userDataDir, { recursive: true, force: true });
    }
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed || !passed ? 1 : 0);
