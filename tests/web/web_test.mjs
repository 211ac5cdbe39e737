// web_test.mjs — the web page in headless Chromium, driven by puppeteer-core (the web stage's
// tests run it, tests/web/checks.cmake).
//
//   node web_test.mjs WEB_DIR WORK_DIR NATIVE_DIR CHECK
//
// WEB_DIR is the web stage's folder, served here from a local server; WORK_DIR holds the native
// harness's runs of the sessions (web_test.sh session), a folder per session with its
// session.txt, script.txt, trace.txt and sound.txt (the scripted one also last.bmp); the local
// server serves WEB_DIR/site (the published page) and then WEB_DIR (the test variant).
// NATIVE_DIR is the native build with tests/libm_check. CHECK is one of harness, libm, page,
// keys, wire, files, offline, layout, trace:SESSION (SESSION a folder of WORK_DIR; for the
// scripted one also the end and canvas), phone:portrait, phone:landscape, gamepad, stuck,
// hidden and embed. The checks:
//   no harness  the page's program holds nothing of the harness or the bots
//   libm      libm_check (tests/device/libm_check.cpp) built for the page, under node: sin and
//             cos of the particles' 360 angles give the build machine's bits; so do a sweep
//             over [-50, 50) and large arguments, against glibc's generic code (on an x86-64
//             with FMA glibc picks a variant that rounds some of those otherwise)
//   page      index.html loads and shows the title with no console error or warning, no failed
//             request; the picture is enlarged by a whole factor of device pixels
//   sound     after the first key press the audio worklet's blocks hold samples not zero;
//             so do a ScriptProcessorNode's where the browser has no AudioWorklet
//   wire      from python3 -m http.server, at most 3.1 MB on the wire until the first frame
//             (Chromium's count); the progress bar ends at the total; then, as figures, the
//             time to the first frame under the "Fast 4G" and "Slow 4G" profiles
//   files     paxteron.html from file:// draws the title, plays its sound in the worklet and
//             starts a game with a key; index.html from file:// says how to open it; failed
//             files are named on the page with their reasons; without DecompressionStream the
//             page fetches the uncompressed files
//   offline   the manifest reads without an error, its icons at their sizes; a second visit
//             with the server stopped plays from the service worker's cache; a new build's
//             worker replaces the kept files
//   layout    at several window sizes and display scalings the picture is centred, enlarged
//             by the largest whole number of device pixels, sharp in a screenshot; the key
//             help never over it
//   trace     the test variant (harness.html) plays a session of WORK_DIR on the virtual clock
//             (the scripted one, or the console comparison's bot in random play or in levels
//             won in a row) and writes the very trace, mixer log (the channels the mixer picks
//             aside: a matter of real time) and saved screens (every 100 frames in the bots'
//             sessions) the native harness wrote
//   the end   after the scripted session's Quit the picture dims under a large "Play again",
//             which Space presses
//   canvas    the canvas then holds the session's last frame, a title frame, pixel for pixel the
//             native harness's saved screen (as the 5-6-5 screen holds them)
//   keys      on the real clock, a bare press is seen for a frame; keys held on the page start
//             a game, move the marker and go back to the title (read from the trace)
//   phone     a phone (touch, isMobile, three device pixels a CSS pixel) upright and on its
//             side: the title held at frame 200 fills the picture's rectangle of the screenshot
//             pixel for pixel as the native frame, at a whole number of device pixels, with no
//             control over it; then on the real clock a session by touches alone: fire starts a
//             game, fire held while a finger slides on the d-pad cuts a loop that claims, back
//             goes to the title; the first touch started the sound
//   gamepad   a pad given to the page (navigator.getGamepads, then gamepadconnected) and the
//             same presses by keys, each at frames where the harness holds the game: one trace
//   stuck     keys held by a key, a finger and a pad, then blur: every control flag reads 0 in
//             the next frame; the pad's button let go and pressed again fires again
//   hidden    10 s behind another tab: on the virtual clock the scripted session's trace is the
//             native one; on the real clock no frame passes, the clock does not move and no
//             sound is pulled meanwhile (with the page's work while hidden as a figure)
//   embed     in a frame of a page taller than the window: "click to play" until a click, then
//             Space and the arrows play, the page around never scrolls, the sound plays
// After page the figures: the time from navigation to the title, and the script time per frame
// in play (Chromium's own count of script time over the frames shown). The last line says how
// many checks passed; none is a failure.

import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer, { PredefinedNetworkConditions } from "puppeteer-core";

const [webDir, workDir, nativeDir, check] = process.argv.slice(2);
if (!webDir || !workDir || !nativeDir || !check) {
    console.error("usage: node web_test.mjs WEB_DIR WORK_DIR NATIVE_DIR harness|libm|page|keys|wire|files|offline|layout|" +
                  "trace:SESSION|phone:portrait|phone:landscape|gamepad|stuck|hidden|embed");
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

// The local server: the page's folder (WEB_DIR/site), then the test variant's files in WEB_DIR,
// with the types a browser insists on for WebAssembly.
const siteDir = path.join(webDir, "site");
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".gz": "application/gzip", ".png": "image/png",
                ".webmanifest": "application/manifest+json" };
// Pages a check adds (name -> HTML) are served beside them.
const extraPages = {};
const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://x").pathname) || "index.html";
    if (extraPages[name]) {
        response.writeHead(200, { "Content-Type": "text/html", "Cache-Control": "no-store" });
        response.end(extraPages[name]);
        return;
    }
    const file = [siteDir, webDir].map((dir) => path.join(dir, name)).find((f) => fs.existsSync(f));
    if (!file) {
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
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--force-color-profile=srgb",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  `--user-data-dir=${userDataDir}`];
    if (process.getuid?.() === 0)
        args.push("--no-sandbox");
    browser = await puppeteer.launch({ executablePath: findChromium(), headless: false, args,
                                       ignoreDefaultArgs: ["--mute-audio"], protocolTimeout: guard });
}

// The one warning a check may cause itself: Chromium's notice that the test's own repeated
// reads of the canvas's pixels would be faster with willReadFrequently (the page reads none).
const tolerated = /Multiple readback operations using getImageData/;

// Opens a page (a file of the local server, or a whole URL), recording its console errors and
// warnings, script errors and failed requests; viewport (puppeteer's) emulates a device, before
// adds a script run first in every document, prepare(page) runs before the navigation, and
// context is the browser context to open it in (a fresh one: no cache, no service worker).
async function open(file, setup, { viewport, before, prepare, context } = {}) {
    if (!browser)
        await startBrowser();
    const page = await (context || browser).newPage();
    page.problems = [];
    page.on("console", (m) => (m.type() === "error" || (["warn", "warning"].includes(m.type()) && !tolerated.test(m.text()))) &&
                              page.problems.push(`console ${m.type()}: ${m.text()}`));
    if (viewport)
        await page.setViewport(viewport);
    if (before)
        await page.evaluateOnNewDocument(before);
    page.on("pageerror", (e) => page.problems.push("script: " + e.message));
    page.on("requestfailed", (r) => page.problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
    page.on("response", (r) => r.status() >= 400 && page.problems.push(`HTTP ${r.status()}: ${r.url()}`));
    if (setup)
        await page.evaluateOnNewDocument((s) => { window.paxTestSetup = s; }, setup);
    if (prepare)
        await prepare(page);
    await page.goto(/^[a-z]+:/.test(file) ? file : `${origin}/${file}`, { waitUntil: "load", timeout: guard });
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
            ended: getComputedStyle(document.getElementById("ended")).display !== "none" &&
                   document.getElementById("again").getBoundingClientRect().height >= 48 &&
                   /brightness/.test(getComputedStyle(canvas).filter),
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
        const bytes = fs.readFileSync(path.join(siteDir, f));
        return marks.filter((m) => bytes.includes(m)).map((m) => `${m} in ${f}`);
    });
    const variant = fs.readFileSync(path.join(webDir, "paxteron-harness.wasm"));
    verdict("no harness", found.length === 0 && marks.every((m) => variant.includes(m)),
            found.length ? found.join(", ") : "the page's program holds none of what the test variant does");
}

// The page, its title and its sound, then the figures of a game in play.
async function checkPage() {
    // A pad is connected once the title shows, so that the figures count its reading at every
    // animation frame.
    const page = await open("index.html", null, { before: fakePad });
    await page.waitForFunction(() => window.Module && Module.paxFrames > 0, { timeout: guard });
    const title = await page.evaluate(() => ({
        firstFrame: Module.paxFirstFrame,
        width: document.getElementById("screen").getBoundingClientRect().width * devicePixelRatio,
        height: document.getElementById("screen").getBoundingClientRect().height * devicePixelRatio,
        canvas: [document.getElementById("screen").width, document.getElementById("screen").height],
        viewport: [window.innerWidth, window.innerHeight],
    }));
    const k = Math.round(title.width) / title.canvas[0];
    await sleep(1000);
    verdict("page", page.problems.length === 0 && Number.isInteger(k) && k >= 1 &&
            Math.round(title.height) === k * title.canvas[1],
            page.problems.length ? page.problems.slice(0, 3).join("; ") :
            `title after ${title.firstFrame.toFixed(0)} ms, ${title.canvas.join("x")} shown ${k} times in a ${title.viewport.join("x")} window`);

    // A key the title ignores starts the sound; the title's music then plays.
    await hold(page, "ArrowLeft", 200);
    await sleep(3000);
    const tap = await page.evaluate(() => Module.paxAudioTap);
    verdict("sound", tap.loud > 0 && tap.peak > 64 && tap.node === "AudioWorkletNode",
            `${tap.blocks} blocks pulled in 3 s by the ${tap.node || "missing node"}, ${tap.loud} of them not silent, peak ${tap.peak}`);

    // Script time per frame in play: a game started with a held Space, 5 s of play.
    await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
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
                ` ${(scriptMs / frames).toFixed(2)} ms a frame with a pad read every animation frame (goal <= 1: ${scriptMs / frames <= 1 ? "met" : "missed"}),` +
                ` all of the page's tasks ${(taskMs / frames).toFixed(2)} ms a frame`);
    if (page.problems.length)
        verdict("page in play", false, page.problems.slice(0, 3).join("; "));
    await page.close();

    // A browser without AudioWorklet plays the same sound from a ScriptProcessorNode.
    const old = await open("index.html", null, { before: () => { delete window.AudioWorkletNode; } });
    await old.waitForFunction(() => window.Module && Module.paxFrames > 0, { timeout: guard });
    await hold(old, "ArrowLeft", 200);
    await sleep(3000);
    const oldTap = await old.evaluate(() => Module.paxAudioTap);
    // Chromium says the fallback node is deprecated: expected here, and only here.
    const oldProblems = old.problems.filter((p) => !/The ScriptProcessorNode is deprecated/.test(p));
    verdict("sound without a worklet", oldTap.loud > 0 && oldTap.peak > 64 && oldTap.node === "ScriptProcessorNode" &&
            oldProblems.length === 0, oldProblems.slice(0, 3).join("; ") ||
            `${oldTap.blocks} blocks pulled in 3 s by the ${oldTap.node || "missing node"}, ${oldTap.loud} of them not silent, peak ${oldTap.peak}`);
    await old.close();
}

// python3 -m http.server (no compression, no configuration) serving dir: { origin, stop }.
async function staticServer(dir, fixedPort) {
    const port = fixedPort || await new Promise((resolve) => {
        const probe = http.createServer().listen(0, "127.0.0.1", () => {
            const p = probe.address().port;
            probe.close(() => resolve(p));
        });
    });
    const child = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "--directory", dir],
                        { stdio: "ignore" });
    const url = `http://127.0.0.1:${port}`;
    for (const end = Date.now() + guard; Date.now() < end; await sleep(100)) {
        const up = await new Promise((resolve) =>
            http.get(url + "/", (r) => { r.resume(); resolve(true); }).on("error", () => resolve(false)));
        if (up)
            return { origin: url, port, stop: () => new Promise((resolve) => { child.once("exit", resolve); child.kill(); }) };
    }
    child.kill();
    throw new Error("python3 -m http.server did not start");
}

const firstFrame = (page) => page.waitForFunction(() => window.Module && Module.paxFrames > 0, { timeout: guard });

// The canvas's pixels, to tell one picture from another.
const canvasPixels = (page) => page.evaluate(() => {
    const c = document.getElementById("screen");
    return Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data);
});

// Holds Space on the title, which starts a game: the share of the picture's pixels that changed
// from the title to 2 s after (a game's screen is another picture).
async function startsGame(page) {
    await sleep(500);
    const title = await canvasPixels(page);
    await hold(page, "Space", 300);
    await sleep(2000);
    const after = await canvasPixels(page);
    let changed = 0;
    for (let i = 0; i < title.length; i += 4)
        if (title[i] !== after[i] || title[i + 1] !== after[i + 1] || title[i + 2] !== after[i + 2])
            changed++;
    return changed / (title.length / 4);
}

// The wire: the page from python3 -m http.server, counted by Chromium's own record of the bytes
// received (headers and bodies) until the first frame, against the goal of 3.1 MB; the progress
// bar's last state. Then the time to the first frame under the network profiles, each in a
// fresh browser context: figures, not verdicts.
async function checkWire() {
    const http0 = await staticServer(siteDir);
    try {
        const bytes = new Map(), urls = new Map();
        const page = await open(`${http0.origin}/index.html`, null, { prepare: async (p) => {
            const cdp = await p.createCDPSession();
            await cdp.send("Network.enable");
            cdp.on("Network.responseReceived", (e) => urls.set(e.requestId, e.response.url));
            cdp.on("Network.loadingFinished", (e) => bytes.set(e.requestId, e.encodedDataLength));
        } });
        await firstFrame(page);
        const total = [...bytes.values()].reduce((a, b) => a + b, 0);
        const biggest = [...bytes].sort((a, b) => b[1] - a[1]).slice(0, 3)
            .map(([id, n]) => `${path.basename(urls.get(id) || "?")} ${n}`).join(", ");
        const load = await page.evaluate(() => ({ ...Module.paxLoad,
            value: document.getElementById("progress").value, max: document.getElementById("progress").max }));
        verdict("wire", total <= 3.1e6 && page.problems.length === 0,
                page.problems.slice(0, 3).join("; ") ||
                `${total} bytes in ${bytes.size} responses until the first frame (goal <= 3100000), the largest ${biggest}`);
        const files = ["paxteron.js.gz", "paxteron.wasm.gz", "paxteron.data.gz"]
            .reduce((n, f) => n + fs.statSync(path.join(siteDir, f)).size, 0);
        verdict("progress", load.total === files && load.received === load.total && load.value === load.max &&
                load.max === load.total && load.steps > 2,
                `the bar at ${load.value} of ${load.max} bytes, ${load.steps} steps; received ${load.received} of ${load.total},` +
                ` the program's .gz files ${files}`);
        await page.close();

        const times = [];
        for (const profile of ["Fast 4G", "Slow 4G"]) {
            const context = await browser.createBrowserContext();
            const timed = await open(`${http0.origin}/index.html`, null, { context,
                prepare: (p) => p.emulateNetworkConditions(PredefinedNetworkConditions[profile]) });
            await firstFrame(timed);
            times.push(`${profile} ${((await timed.evaluate(() => Module.paxFirstFrame)) / 1000).toFixed(1)} s`);
            await context.close();
        }
        console.log(`web: figures: navigation start to the first frame from python3 -m http.server: ${times.join(", ")}`);
    } finally {
        await http0.stop();
    }
}

// The page from the disk: the single file plays, index.html says how to open it; and files
// that fail to load (one answered 404, one cut off by the network) are named on the page.
async function checkFiles() {
    const single = await open("file://" + path.join(webDir, "paxteron.html"));
    await firstFrame(single);
    await single.keyboard.press("ArrowLeft");
    await sleep(1000);
    const onLoad = single.problems.slice();
    const changed = await startsGame(single);
    const node = await single.evaluate(() => Module.paxAudioTap.node);
    verdict("single file", changed > 0.3 && onLoad.length === 0 && node === "AudioWorkletNode",
            onLoad.slice(0, 3).join("; ") || `the sound from the ${node}; ` +
            `paxteron.html from file:// drew the title; Space changed ${(100 * changed).toFixed(0)} % of the picture`);
    await single.close();

    const local = await open("file://" + path.join(siteDir, "index.html"));
    await sleep(500);
    const hint = await local.evaluate(() => ({ text: document.getElementById("status").textContent,
                                               lines: document.getElementById("status").getClientRects().length }));
    verdict("file hint", /http\.server/.test(hint.text) && /paxteron\.html/.test(hint.text) && local.problems.length === 0,
            local.problems.slice(0, 3).join("; ") || `"${hint.text}"`);
    await local.close();

    const broken = await open("index.html", null, { prepare: async (p) => {
        await p.setRequestInterception(true);
        p.on("request", (r) => {
            const name = path.basename(new URL(r.url()).pathname);
            if (name === "paxteron.data.gz")
                r.respond({ status: 404, body: "" });
            else if (name === "paxteron.wasm.gz")
                r.abort("connectionreset");
            else
                r.continue();
        });
    } });
    await broken.waitForFunction(() => Module.paxLoad && Module.paxLoad.failed.length > 0, { timeout: guard });
    await sleep(300);
    const said = await broken.evaluate(() => document.getElementById("status").textContent);
    verdict("failed files", /paxteron\.data\.gz: the server answered 404/.test(said) &&
            /paxteron\.wasm\.gz: the network failed/.test(said), `"${said}"`);
    await broken.close();

    // A browser without DecompressionStream fetches the uncompressed files.
    const asked = [];
    const plain = await open("index.html", null, { before: () => { delete window.DecompressionStream; },
        prepare: (p) => p.on("request", (r) => asked.push(path.basename(new URL(r.url()).pathname))) });
    await firstFrame(plain);
    const program = asked.filter((n) => n.startsWith("paxteron."));
    verdict("no DecompressionStream", program.sort().join(" ") === "paxteron.data paxteron.js paxteron.wasm" &&
            plain.problems.length === 0, plain.problems.slice(0, 3).join("; ") || `the title after fetching ${program.join(", ")}`);
    await plain.close();
}

// Offline: the first visit from python3 -m http.server leaves the page's files with its service
// worker; with the server gone, a second visit draws the title and a game starts. A new build
// (another version of sw.js and a changed page) then replaces the kept files: a visit installs
// it, the old cache goes, and the next visit shows the new page.
async function checkOffline() {
    if (!browser)
        await startBrowser();
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), "paxweb-site-"));
    fs.cpSync(siteDir, copy, { recursive: true });
    let server = await staticServer(copy);
    const url = `${server.origin}/`;
    const context = await browser.createBrowserContext();
    try {
        const first = await open(url, null, { context });
        await firstFrame(first);
        await first.waitForFunction(async () => (await navigator.serviceWorker.ready).active !== null, { timeout: guard });
        const kept = await first.evaluate(async () => (await caches.keys()).join(" "));
        // The manifest as Chromium reads it, and its icons as pictures.
        const cdp = await first.createCDPSession();
        const manifest = await cdp.send("Page.getAppManifest");
        const parsed = JSON.parse(manifest.data || "{}");
        const icons = await first.evaluate(async (list) => Promise.all(list.map(async (icon) => {
            const picture = await createImageBitmap(await (await fetch(icon.src)).blob());
            return `${picture.width}x${picture.height}` === icon.sizes ? icon.sizes : `${icon.src} is ${picture.width}x${picture.height}`;
        })), parsed.icons || []);
        verdict("manifest", manifest.errors.length === 0 && parsed.name === "Paxteron" && parsed.orientation === "landscape" &&
                parsed.background_color === "#000000" && icons.join(" ") === "192x192 512x512",
                manifest.errors.map((e) => e.message).join("; ") ||
                `${parsed.name}, ${parsed.orientation}, background ${parsed.background_color}, icons ${icons.join(" ")}`);
        await first.close();
        await server.stop();

        const second = await open(url, null, { context });
        await firstFrame(second);
        const changed = await startsGame(second);
        verdict("offline", changed > 0.3 && second.problems.length === 0,
                second.problems.slice(0, 3).join("; ") ||
                `with the server stopped the title came from ${kept}; Space changed ${(100 * changed).toFixed(0)} % of the picture`);
        await second.close();

        // A new build: sw.js with another version, index.html with another title.
        const html = path.join(copy, "index.html"), worker = path.join(copy, "sw.js");
        fs.writeFileSync(html, fs.readFileSync(html, "utf8").replace("<title>Paxteron</title>", "<title>Paxteron, new</title>"));
        fs.writeFileSync(worker, fs.readFileSync(worker, "utf8").replace(/const VERSION = "([^"]*)"/, 'const VERSION = "$1-new"'));
        server = await staticServer(copy, server.port);
        const third = await open(url, null, { context });
        await third.waitForFunction(async () => (await caches.keys()).some((n) => n.endsWith("-new")) &&
                                                (await caches.keys()).length === 1, { timeout: guard });
        await third.close();
        const fourth = await open(url, null, { context });
        const title = await fourth.title();
        const caches = await fourth.evaluate(async () => (await caches.keys()).join(" "));
        verdict("new build", title === "Paxteron, new", `after a visit to the new build: caches ${caches}, the page's title "${title}"`);
        await fourth.close();
    } finally {
        await context.close();
        await server.stop();
        fs.rmSync(copy, { recursive: true, force: true });
    }
}

// The layout at display scalings: the picture centred, enlarged by the largest whole number of
// device pixels that fits, and sharp: in a screenshot every game pixel is a square of exactly
// its colour. The test variant ends at once (a stillness to photograph); the canvas then gets
// a pattern of random colours. The key help: open under the picture where there is room.
async function checkLayout() {
    const page = await open("harness.html", { files: { "/script.txt": "100 quit\n" }, env: { PAX_SCRIPT: "/script.txt", PAX_MAX_SECONDS: "0" } });
    await page.waitForFunction(() => Module.paxExitCode !== undefined, { timeout: guard });
    await page.evaluate(() => {
        document.getElementById("screen").classList.remove("ended");
        document.getElementById("ended").classList.remove("shown");
        const c = document.getElementById("screen"), image = new ImageData(c.width, c.height);
        let seed = 12345;
        for (let i = 0; i < image.data.length; i++) {
            seed = (seed * 1103515245 + 12345) >>> 0;
            image.data[i] = (i & 3) === 3 ? 255 : seed >>> 24;
        }
        c.getContext("2d").putImageData(image, 0, 0);
    });
    const views = [[800, 600, 1], [1280, 720, 1], [1280, 720, 1.25], [1280, 720, 1.5], [1366, 768, 1.25], [1920, 1080, 1.5], [480, 300, 1]];
    const seen = [];
    let ok = true;
    for (const [width, height, ratio] of views) {
        await page.setViewport({ width, height, deviceScaleFactor: ratio });
        await sleep(200);
        const shot = await page.screenshot({ encoding: "base64" });
        const r = await page.evaluate(async (shot) => {
            const c = document.getElementById("screen"), box = c.getBoundingClientRect(), help = document.getElementById("help");
            const dpr = devicePixelRatio;
            const image = new Image();
            image.src = "data:image/png;base64," + shot;
            await image.decode();
            const o = new OffscreenCanvas(image.width, image.height), g = o.getContext("2d");
            g.drawImage(image, 0, 0);
            const s = g.getImageData(0, 0, image.width, image.height).data;
            const want = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
            // Chromium lays the picture out in 1/64 CSS pixels and snaps it to device pixels.
            const k = Math.round(box.width * dpr) / c.width, left = Math.round(box.left * dpr), top = Math.round(box.top * dpr);
            let differ = 0, where = "";
            for (let y = 0; y < c.height * k && Number.isInteger(k); y++)
                for (let x = 0; x < c.width * k; x++) {
                    const at = ((top + y) * image.width + left + x) * 4, from = (Math.floor(y / k) * c.width + Math.floor(x / k)) * 4;
                    if (s[at] !== want[from] || s[at + 1] !== want[from + 1] || s[at + 2] !== want[from + 2])
                        where = differ++ ? where : ` from (${x}, ${y})`;
                }
            const fits = Math.max(1, Math.floor(Math.min(image.width / c.width, image.height / c.height)));
            const helpBox = help.getBoundingClientRect();
            return { k, fits, left, top, shotW: image.width, shotH: image.height, differ, where, help: help.hidden ? "away" : help.open ? "open" : "folded",
                     helpOver: !help.hidden && helpBox.top < box.bottom - 0.5 && helpBox.left < box.right && helpBox.right > box.left };
        }, shot);
        const centred = Math.abs(2 * r.left + r.k * 400 - r.shotW) <= 1 && Math.abs(2 * r.top + r.k * 240 - r.shotH) <= 1;
        const good = r.k === r.fits && centred && r.differ === 0 && !r.helpOver;
        ok = ok && good;
        seen.push(`${width}x${height} at ${ratio}: x${r.k}${r.k === r.fits ? "" : ` (${r.fits} fits)`}` +
                  `${centred ? "" : " off centre"}, ${r.differ} device pixels differ${r.where}, help ${r.help}${r.helpOver ? " over the picture" : ""}`);
    }
    verdict("layout", ok && page.problems.length === 0, page.problems.slice(0, 3).join("; ") || seen.join("; "));
    await page.close();
}

// The session of WORK_DIR/NAME (its session.txt: "NAME BOT BOT_ARG...", BOT "-" for a scripted
// session without one) on the virtual clock; after the scripted one's Quit, the end and the canvas.
async function checkSession(name) {
    const [, bot, ...arg] = fs.readFileSync(path.join(workDir, name, "session.txt"), "utf8").trim().split(" ");
    const { session, result } = await playSession({ name, bot, arg: arg.join(" ") });
    if (name === "script") {
        // Space on the focused "Play again" loads the page afresh.
        const reloaded = session.waitForNavigation({ timeout: guard }).then(() => true, () => false);
        await session.keyboard.press("Space");
        verdict("the end", result.ended && await reloaded, "the picture dims under a large Play again, which Space presses");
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

// ---------------------------------------------------------------------------------------------
// The inputs beside the keyboard (platform/web/input.js), a hidden page, a page in a frame
// ---------------------------------------------------------------------------------------------

// A PNG of puppeteer's screenshots (8-bit RGB or RGBA, not interlaced) as { w, h, rgb }.
function readPng(b) {
    const w = b.readUInt32BE(16), h = b.readUInt32BE(20), depth = b[24], type = b[25];
    if (depth !== 8 || (type !== 2 && type !== 6) || b[28] !== 0)
        throw new Error(`a PNG of depth ${depth}, type ${type}, interlace ${b[28]}`);
    const idat = [];
    for (let at = 8; at < b.length;) {
        const n = b.readUInt32BE(at), kind = b.toString("latin1", at + 4, at + 8);
        if (kind === "IDAT")
            idat.push(b.subarray(at + 8, at + 8 + n));
        at += 12 + n;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat)), bpp = type === 6 ? 4 : 3, stride = w * bpp;
    const px = new Uint8Array(stride * h), rgb = new Uint8Array(w * h * 3);
    for (let y = 0; y < h; y++) {
        const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; i++) {
            const a = i >= bpp ? px[y * stride + i - bpp] : 0, up = y ? px[(y - 1) * stride + i] : 0;
            const c = i >= bpp && y ? px[(y - 1) * stride + i - bpp] : 0;
            const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
            const predict = [0, a, up, (a + up) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? up : c][filter];
            px[y * stride + i] = (line[i] + predict) & 255;
        }
    }
    for (let i = 0; i < w * h; i++)
        rgb.set(px.subarray(i * bpp, i * bpp + 3), i * 3);
    return { w, h, rgb };
}

const phones = {
    portrait: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    landscape: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
};

// One touch event of fingers { id: [x, y] } (CSS pixels) through the browser's own input.
async function touches(page, type, fingers) {
    if (!page.cdp)
        page.cdp = await page.createCDPSession();
    const touchPoints = Object.entries(fingers).map(([id, [x, y]]) => ({ x, y, id: Number(id) }));
    await page.cdp.send("Input.dispatchTouchEvent", { type, touchPoints });
}

// Where the controls and the picture are: CSS rectangles { left, top, right, bottom }.
async function placesOf(page) {
    return page.evaluate(() => {
        const box = (r) => ({ left: r.left, top: r.top, right: r.left + r.width, bottom: r.top + r.height });
        const controls = {};
        for (const id of ["pax-pad", "pax-fire", "pax-back"]) {
            const e = document.getElementById(id);
            controls[id] = e ? box(e.getBoundingClientRect()) : null;
        }
        return { controls, picture: paxInput.layOut.picture ? box(paxInput.layOut.picture) : null,
                 viewport: [innerWidth, innerHeight] };
    });
}

const centre = (r) => [(r.left + r.right) / 2, (r.top + r.bottom) / 2];

// The d-pad's point for a direction: dx, dy in -1..1 of its radius.
const onPad = (pad, dx, dy) => [centre(pad)[0] + dx * 0.4 * (pad.right - pad.left), centre(pad)[1] + dy * 0.4 * (pad.bottom - pad.top)];

// A phone in one orientation: the picture where it should be, pixel for pixel the native frame,
// no control over it; then a whole session by touches alone.
async function checkPhone(orientation) {
    const viewport = phones[orientation];
    const dpr = viewport.deviceScaleFactor;
    // The title held at frame 200, as the native session saved it.
    const script = fs.readFileSync(path.join(workDir, "still", "script.txt"), "utf8") + "f200 hold /go\n";
    const still = await open("harness.html", { files: { "/script.txt": script },
        env: { PAX_SCRIPT: "/script.txt", PAX_TRACE: "/trace.txt", PAX_MAX_SECONDS: "0" } }, { viewport });
    await touches(still, "touchStart", { 1: [2, 2] });
    await touches(still, "touchEnd", {});
    const held = await untilFrame(still, (f) => f.frame === "200");
    await sleep(300);
    await still.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const places = await placesOf(still);
    const canvasPixels = await still.evaluate(() => {
        const c = document.getElementById("screen");
        return Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data);
    });
    await still.screenshot({ type: "png" });
    await sleep(500);
    const png = await still.screenshot({ type: "png" });
    if (process.env.PAX_WEB_KEEP)
        fs.writeFileSync(path.join(workDir, `phone-${orientation}.png`), png);
    const shot = readPng(png);
    const native = readBmp(path.join(workDir, "still", "last.bmp"));
    let detail, ok = false;
    const p = places.picture;
    if (!held || !p) {
        detail = !held ? "the title did not reach frame 200" : "no touch layout";
    } else {
        // Device pixels per game pixel, and the picture's corner in device pixels.
        // (CSS pixels are fractions of device pixels: whole within a millionth.)
        const whole = (v) => Math.abs(v - Math.round(v)) < 1e-6 ? Math.round(v) : v;
        const pw = native.w, k = whole((p.right - p.left) * dpr / pw);
        const x0 = whole(p.left * dpr), y0 = whole(p.top * dpr);
        let differ = 0;
        if (Number.isInteger(k) && Number.isInteger(x0) && Number.isInteger(y0) && shot.w === viewport.width * dpr) {
            for (let y = 0; y < native.h * k; y++)
                for (let x = 0; x < pw * k; x++) {
                    const s = ((y0 + y) * shot.w + x0 + x) * 3, n = ((y / k | 0) * native.w + (x / k | 0)) * 3;
                    differ += to565(shot.rgb[s], shot.rgb[s + 1], shot.rgb[s + 2]) !== to565(native.rgb[n], native.rgb[n + 1], native.rgb[n + 2]);
                }
        } else {
            differ = -1;
        }
        let canvasDiffer = 0;
        for (let i = 0; i < native.w * native.h; i++)
            canvasDiffer += to565(canvasPixels[i * 4], canvasPixels[i * 4 + 1], canvasPixels[i * 4 + 2]) !==
                            to565(native.rgb[i * 3], native.rgb[i * 3 + 1], native.rgb[i * 3 + 2]);
        if (canvasDiffer)
            differ += ` (the canvas itself: ${canvasDiffer} game pixels)`;
        const over = Object.entries(places.controls).filter(([, c]) => !c || !(c.right <= p.left || c.left >= p.right ||
            c.bottom <= p.top || c.top >= p.bottom) || c.left < 0 || c.top < 0 || c.right > places.viewport[0] || c.bottom > places.viewport[1]);
        const where = orientation === "portrait" ? Math.abs(p.top) < 1e-6 : Math.abs(p.top + p.bottom - places.viewport[1]) <= 1;
        ok = differ === 0 && over.length === 0 && where && Math.abs(p.left + p.right - places.viewport[0]) <= 1;
        detail = differ < 0 ? `the picture is not on whole device pixels: ${k} a game pixel at (${x0}, ${y0})` :
            `${pw}x${native.h} picture at ${k} device pixels a game pixel, corner (${x0}, ${y0}): ${differ} of ${pw * k * native.h * k} device pixels differ from the native frame` +
            (over.length ? `; ${over.map(([id]) => id).join(", ")} over the picture or off the screen` : "; no control over it") +
            (where ? "" : "; not placed as the orientation wants");
    }
    verdict(`phone ${orientation}: the picture`, ok && still.problems.length === 0, still.problems.length ? still.problems.slice(0, 3).join("; ") : detail);
    await still.close();

    // A session by touches: fire starts a game; fire held and the d-pad cut a loop of the
    // trail (left, down, right, up across it), which closes and claims; back goes to the title.
    const live = await open("harness.html", { env: { PAX_CLOCK: "real", PAX_TRACE: "/trace.txt",
        PAX_TRACE_EXTRA: "CUP CDOWN CLEFT CRIGHT CFIRE CQUIT", PAX_MAX_SECONDS: "0" } }, { viewport });
    const steps = [];
    await untilFrame(live, (f) => f.GameState === "1");
    await touches(live, "touchStart", { 1: [2, 2] });
    await touches(live, "touchEnd", {});
    const { controls } = await placesOf(live);
    const pad = controls["pax-pad"], fire = centre(controls["pax-fire"]), back = centre(controls["pax-back"]);
    await touches(live, "touchStart", { 1: fire });
    const playing = await untilFrame(live, (f) => f.GameState === "4");
    await touches(live, "touchEnd", {});
    steps.push(playing ? "fire started a game" : "fire: no game");
    let claimed = null;
    for (let attempt = 0; playing && !claimed && attempt < 3; attempt++) {
        await untilFrame(live, (f) => f.GameState === "4" && f.CFIRE === "0");
        // Moves with finger 1 sliding on the pad while finger 2 holds fire, until the marker
        // went `by` pixels or stopped.
        const stroke = async (dx, dy, by, type) => {
            const from = await untilFrame(live, () => true);
            await touches(live, type, { 1: onPad(pad, dx, dy), 2: fire });
            const end = Date.now() + 5000 * guardScale;
            let last = from, still = 0;
            while (Date.now() < end) {
                await sleep(50);
                const f = await untilFrame(live, () => true);
                const went = Math.abs(f.playerx - from.playerx) + Math.abs(f.playery - from.playery);
                still = f.playerx === last.playerx && f.playery === last.playery ? still + 1 : 0;
                last = f;
                if (went >= by || still > 10 || Number(f.percent) > 0 || f.GameState !== "4")
                    break;
            }
        };
        await touches(live, "touchStart", { 2: fire });
        await stroke(-1, 0, 50, "touchStart");
        await stroke(0, 1, 50, "touchMove");
        await stroke(1, 0, 25, "touchMove");
        await stroke(0, -1, 120, "touchMove");
        await touches(live, "touchEnd", {});
        claimed = await untilFrame(live, (f) => Number(f.percent) > 0, 1000);
    }
    steps.push(claimed ? `a loop cut by touch claimed ${claimed.percent} %` : "no loop claimed");
    await touches(live, "touchStart", { 3: back });
    const title = playing ? await untilFrame(live, (f) => f.GameState === "1", 10000 * guardScale) : null;
    await touches(live, "touchEnd", {});
    steps.push(title ? "back went to the title" : "back: no title");
    const sound = await live.evaluate(() => Module.paxAudioTap.loud);
    steps.push(`${sound} blocks of sound not silent since the first touch`);
    verdict(`phone ${orientation}: touches`, playing && claimed && title && sound > 0 && live.problems.length === 0,
            live.problems.length ? live.problems.slice(0, 3).join("; ") : steps.join(", "));
    await live.close();
}

// A pad the page is given (navigator.getGamepads answers with window.testPad).
function fakePad() {
    window.testPad = { index: 0, id: "Test pad (STANDARD GAMEPAD)", connected: true, mapping: "standard",
                       buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0] };
    Object.defineProperty(navigator, "getGamepads", { value: () => [window.testPad] });
}

// A scripted session played once with a pad and once with the same presses by keys, both held
// by the harness at the frames where they change: the two traces are one, byte for byte.
async function checkGamepad() {
    // frame: the pad's buttons and axes then, and the keys that press the same.
    const steps = [
        [100, { buttons: [13] }, ["ArrowDown"]], [110, {}, []], [120, { axes: [0, -0.8] }, ["ArrowUp"]],
        [125, { axes: [0, -0.45] }, ["ArrowUp"]], [130, { axes: [0, -0.3] }, []],
        [150, { buttons: [0] }, ["Space"]], [160, {}, []],
        [300, { buttons: [15, 1] }, ["ArrowRight", "Space"]], [360, { buttons: [1], axes: [0, 0.9] }, ["Space", "ArrowDown"]],
        [420, { buttons: [1], axes: [-0.7, 0] }, ["Space", "ArrowLeft"]], [480, { buttons: [14, 12] }, ["ArrowLeft", "ArrowUp"]],
        [520, {}, []], [540, { buttons: [9] }, ["Space"]], [545, {}, []], [560, { buttons: [8] }, ["Escape"]], [600, {}, []],
    ];
    const last = 700;
    const script = steps.map(([f]) => `f${f} hold /go${f}`).join("\n") + `\nf${last} hold /end\n`;
    const traces = {};
    for (const by of ["pad", "keys"]) {
        const page = await open("harness.html", { files: { "/script.txt": script },
            env: { PAX_SCRIPT: "/script.txt", PAX_TRACE: "/trace.txt", PAX_TRACE_EXTRA: traceExtra, PAX_MAX_SECONDS: "0" } },
            { before: by === "pad" ? fakePad : undefined });
        await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: guard });
        if (by === "pad")
            await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
        let held = [];
        for (const [frame, pad, keys] of steps) {
            await untilFrame(page, (f) => Number(f.frame) >= frame);
            await page.evaluate(async (by, pad, keys, held) => {
                if (by === "pad") {
                    testPad.buttons.forEach((b, i) => { b.pressed = (pad.buttons || []).includes(i); b.value = +b.pressed; });
                    testPad.axes = [...(pad.axes || [0, 0]), 0, 0];
                } else {
                    for (const code of held.filter((c) => !keys.includes(c)))
                        window.dispatchEvent(new KeyboardEvent("keyup", { code }));
                    for (const code of keys.filter((c) => !held.includes(c)))
                        window.dispatchEvent(new KeyboardEvent("keydown", { code }));
                }
                // Two animation frames: the pad has been read.
                await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            }, by, pad, keys, held);
            held = keys;
            await page.evaluate((frame) => FS.writeFile("/go" + frame, ""), frame);
        }
        await untilFrame(page, (f) => Number(f.frame) >= last);
        traces[by] = await page.evaluate(() => FS.readFile("/trace.txt", { encoding: "utf8" }));
        traces[by + " said"] = await page.evaluate(() => document.querySelectorAll("#pax-said").length);
        traces[by + " problems"] = page.problems;
        await page.close();
    }
    const frames = traces.pad.split("\n").filter((l) => l);
    const states = new Set(frames.map((l) => / GameState=(\d+)/.exec(l)[1]));
    const moved = new Set(frames.filter((l) => / GameState=4 /.test(l)).map((l) => / playerx=(\S+) playery=(\S+)/.exec(l).slice(1).join(","))).size;
    const problems = [...traces["pad problems"], ...traces["keys problems"]];
    verdict("gamepad", traces.pad === traces.keys && frames.length === last && states.has("4") && moved > 100 &&
            traces["pad said"] === 1 && problems.length === 0,
            problems.length ? problems.slice(0, 3).join("; ") :
            `the pad's ${frames.length} frames ${traces.pad === traces.keys ? "are" : "are NOT"} the keys' trace byte for byte;` +
            ` states ${[...states].join(" ")}, ${moved} places of the marker in play; the page said ${traces["pad said"]} time(s) a pad was found`);
}

// Keys held by the keyboard, a pad and a finger, then the page loses the focus: in the next
// frame every control flag reads 0, and a pad button still down presses only once let go.
async function checkStuck() {
    const flags = ["CUP", "CDOWN", "CLEFT", "CRIGHT", "CFIRE", "CQUIT"];
    const live = await open("harness.html", { env: { PAX_CLOCK: "real", PAX_TRACE: "/trace.txt",
        PAX_TRACE_EXTRA: flags.join(" "), PAX_MAX_SECONDS: "0" } }, { viewport: phones.landscape, before: fakePad });
    await untilFrame(live, (f) => f.GameState === "1");
    await touches(live, "touchStart", { 1: [2, 2] });
    await touches(live, "touchEnd", {});
    await live.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
    await live.keyboard.down("Space");
    const playing = await untilFrame(live, (f) => f.GameState === "4");
    await live.keyboard.up("Space");
    const { controls } = await placesOf(live);
    await live.keyboard.down("ArrowLeft");
    await live.evaluate(() => { testPad.buttons[15].pressed = testPad.buttons[0].pressed = true; });
    await touches(live, "touchStart", { 1: onPad(controls["pax-pad"], 0, -1) });
    const all = await untilFrame(live, (f) => ["CUP", "CLEFT", "CRIGHT", "CFIRE"].every((c) => f[c] === "1"), 5000 * guardScale);
    const blurAt = await live.evaluate(() => {
        const frames = FS.readFile("/trace.txt", { encoding: "utf8" }).split("\n").filter((l) => l).length;
        window.dispatchEvent(new Event("blur"));
        return frames;
    });
    await sleep(1000);
    const after = (await traceOf(live)).filter((f) => Number(f.frame) > blurAt);
    const next = after[0];
    const cleared = next && flags.every((c) => next[c] === "0") && after.every((f) => flags.every((c) => f[c] === "0"));
    // Letting go of the pad's fire and pressing it again fires again.
    await live.evaluate(() => { testPad.buttons[0].pressed = false; });
    await sleep(300);
    await live.evaluate(() => { testPad.buttons[0].pressed = true; });
    const again = await untilFrame(live, (f) => f.CFIRE === "1", 5000 * guardScale);
    await live.keyboard.up("ArrowLeft");
    await touches(live, "touchEnd", {});
    verdict("stuck keys", playing && all && cleared && again && live.problems.length === 0,
            live.problems.length ? live.problems.slice(0, 3).join("; ") :
            `${all ? "Up, Left, Right and fire held by a finger, a key and a pad" : "the held keys never all showed"};` +
            ` after the blur at frame ${blurAt}: ${next ? flags.map((c) => c + "=" + next[c]).join(" ") : "no frame"} in the next frame,` +
            ` ${cleared ? "all 0 for the" : "NOT all 0 in the"} ${after.length} frames of a second after; fire pressed anew ${again ? "fires" : "does not fire"}`);
    await live.close();
}

// The page hidden (another tab in front) for 10 s: the game stands still and goes on as if never
// hidden. On the virtual clock the scripted session's trace is the native one byte for byte;
// on the real clock no frame and no tick passes while hidden, the sound is suspended, and the
// page's script time then is measured.
async function checkHidden() {
    const hide = async (page, ms) => {
        const other = await browser.newPage();
        await other.bringToFront();
        await sleep(200);
        const seen = await page.evaluate(() => document.visibilityState);
        const before = { trace: (await traceOf(page)).length, tap: await page.evaluate(() => ({ ...Module.paxAudioTap })),
                         metrics: await page.metrics() };
        await sleep(ms);
        const after = { trace: (await traceOf(page)).length, tap: await page.evaluate(() => ({ ...Module.paxAudioTap })),
                        metrics: await page.metrics() };
        await other.close();
        await page.bringToFront();
        return { seen, before, after };
    };
    // The scripted session, with real sleeps of 50 ms at frames 300 to 360 to be hidden in.
    const dir = path.join(workDir, "script");
    let script = fs.readFileSync(path.join(dir, "script.txt"), "utf8");
    for (let f = 300; f <= 360; f++)
        script += `f${f} wait 50\n`;
    const session = await open("harness.html", { files: { "/script.txt": script }, env: { PAX_SCRIPT: "/script.txt",
        PAX_TRACE: "/trace.txt", PAX_TRACE_EXTRA: traceExtra, PAX_MAX_SECONDS: "0" } });
    await untilFrame(session, (f) => Number(f.frame) >= 305);
    const v = await hide(session, 10000);
    await session.waitForFunction(() => Module.paxExitCode !== undefined, { timeout: guard });
    const trace = await session.evaluate(() => FS.readFile("/trace.txt", { encoding: "utf8" }));
    const same = trace === fs.readFileSync(path.join(dir, "trace.txt"), "utf8");
    verdict("hidden (virtual clock)", v.seen === "hidden" && v.before.trace === v.after.trace && same && session.problems.length === 0,
            session.problems.length ? session.problems.slice(0, 3).join("; ") :
            `${v.seen} 10 s at frame ${v.before.trace}: ${v.after.trace - v.before.trace} frames passed; the session's trace ` +
            `${same ? "is" : "is NOT"} the native one byte for byte`);
    await session.close();

    const live = await open("harness.html", { env: { PAX_CLOCK: "real", PAX_TRACE: "/trace.txt", PAX_MAX_SECONDS: "0" } });
    await untilFrame(live, (f) => Number(f.frame) > 100);
    await live.mouse.click(5, 5);   // starts the sound
    await sleep(1000);
    const r = await hide(live, 10000);
    await sleep(500);
    const frames = await traceOf(live);
    // A clock that ran on while hidden jumps by the 10 s at the first frame after; half of that
    // tells it from any stall of a loaded machine, which no verdict may depend on.
    const gap = frames.findIndex((f, i) => i > 0 && Number(f.tick) - Number(frames[i - 1].tick) > 5000);
    const steps = frames.slice(r.before.trace - 5, r.after.trace + 5).map((f, i, a) => i ? Number(f.tick) - Number(a[i - 1].tick) : 0);
    const cpu = (r.after.metrics.TaskDuration - r.before.metrics.TaskDuration) * 1000;
    const script_ = (r.after.metrics.ScriptDuration - r.before.metrics.ScriptDuration) * 1000;
    const quiet = r.after.tap.blocks === r.before.tap.blocks && r.before.tap.blocks > 0;
    verdict("hidden (real clock)", r.seen === "hidden" && r.before.trace === r.after.trace && gap < 0 && frames.length > r.after.trace &&
            quiet && live.problems.length === 0,
            live.problems.length ? live.problems.slice(0, 3).join("; ") :
            `10 s hidden at frame ${r.before.trace}: ${r.after.trace - r.before.trace} frames passed, the largest step of the` +
            ` clock across it ${Math.max(...steps)} ms; ${r.after.tap.blocks - r.before.tap.blocks} blocks of sound pulled while hidden` +
            ` (${r.before.tap.blocks} before)`);
    console.log(`web: figures: hidden 10 s: the page's tasks ${cpu.toFixed(1)} ms, its script ${script_.toFixed(1)} ms`);
    await live.close();
}

// The page in a frame of a page taller than the window: "click to play" until a click, then
// Space and the arrows play, and the page around never scrolls.
async function checkEmbed() {
    extraPages["host.html"] = `<!doctype html><html><head><link rel="icon" href="data:,"></head><body style="margin:0;background:#345">
        <p>A page about games.</p><iframe id="game" src="harness.html" width="800" height="480"></iframe>
        <div style="height:3000px"></div></body></html>`;
    const host = await open("host.html", { env: { PAX_CLOCK: "real", PAX_TRACE: "/trace.txt", PAX_MAX_SECONDS: "0" } });
    const frame = host.frames().find((f) => f.url().endsWith("/harness.html"));
    await frame.waitForFunction(() => window.Module && Module.calledRun, { timeout: guard });
    await untilFrame(frame, (f) => f.GameState === "1");
    const overlay = () => frame.evaluate(() => {
        const e = document.getElementById("pax-click");
        return e ? getComputedStyle(e).display !== "none" && e.textContent : "none";
    });
    const before = await overlay();
    const box = await (await host.$("#game")).boundingBox();
    await host.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await sleep(300);
    const afterClick = await overlay();
    const scrolls = [];
    const scroll = async () => scrolls.push(await host.evaluate(() => window.scrollY));
    await host.keyboard.down("Space");
    const playing = await untilFrame(frame, (f) => f.GameState === "4");
    await host.keyboard.up("Space");
    await scroll();
    let moved = 0;
    for (const key of ["ArrowDown", "ArrowRight", "ArrowUp", "ArrowLeft", "Space"]) {
        const from = await untilFrame(frame, () => true);
        await hold(host, key, 400);
        const to = await untilFrame(frame, () => true);
        moved += Math.abs(to.playerx - from.playerx) + Math.abs(to.playery - from.playery);
        await scroll();
    }
    const sound = await frame.evaluate(() => Module.paxAudioTap.loud);
    const problems = [...host.problems];
    verdict("embed", before === "Click to play" && afterClick === false && playing && moved > 0 &&
            scrolls.every((y) => y === 0) && sound > 0 && problems.length === 0,
            problems.length ? problems.slice(0, 3).join("; ") :
            `before the click the frame said "${before}", after it ${afterClick ? "still" : "nothing"}; Space started a game, ` +
            `the arrows moved the marker ${moved} pixels; the host page's scroll position ${[...new Set(scrolls)].join(", ")}; ` +
            `${sound} blocks of sound not silent`);
    await host.close();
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
    else if (check === "wire")
        await checkWire();
    else if (check === "files")
        await checkFiles();
    else if (check === "offline")
        await checkOffline();
    else if (check === "layout")
        await checkLayout();
    else if (check.startsWith("trace:"))
        await checkSession(check.slice("trace:".length));
    else if (check.startsWith("phone:") && phones[check.slice(6)])
        await checkPhone(check.slice(6));
    else if (check === "gamepad")
        await checkGamepad();
    else if (check === "stuck")
        await checkStuck();
    else if (check === "hidden")
        await checkHidden();
    else if (check === "embed")
        await checkEmbed();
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
