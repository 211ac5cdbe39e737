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
// keys, wire, files, offline, layout and trace:SESSION (SESSION a folder of WORK_DIR; for the
// scripted one also the end and canvas). The checks:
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
// After page the figures: the time from navigation to the title, and the script time per frame
// in play (Chromium's own count of script time over the frames shown). The last line says how
// many checks passed; none is a failure.

import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer, { PredefinedNetworkConditions } from "puppeteer-core";

const [webDir, workDir, nativeDir, check] = process.argv.slice(2);
if (!webDir || !workDir || !nativeDir || !check) {
    console.error("usage: node web_test.mjs WEB_DIR WORK_DIR NATIVE_DIR harness|libm|page|keys|wire|files|offline|layout|trace:SESSION");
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
const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://x").pathname) || "index.html";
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
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  `--user-data-dir=${userDataDir}`];
    if (process.getuid?.() === 0)
        args.push("--no-sandbox");
    browser = await puppeteer.launch({ executablePath: findChromium(), headless: false, args,
                                       ignoreDefaultArgs: ["--mute-audio"], protocolTimeout: guard });
}

// Opens a page (a file of the local server, or a whole URL), recording its console errors,
// script errors and failed requests, and apart its console warnings; in a browser context of
// its own when given one, after before(page) when given.
async function open(file, setup, { context, before } = {}) {
    if (!browser)
        await startBrowser();
    const page = await (context || browser).newPage();
    page.problems = [];
    page.warnings = [];
    page.on("console", (m) => m.type() === "error" && page.problems.push("console: " + m.text()));
    page.on("console", (m) => m.type() === "warn" && page.warnings.push("console: " + m.text()));
    page.on("pageerror", (e) => page.problems.push("script: " + e.message));
    page.on("requestfailed", (r) => page.problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
    page.on("response", (r) => r.status() >= 400 && page.problems.push(`HTTP ${r.status()}: ${r.url()}`));
    if (setup)
        await page.evaluateOnNewDocument((s) => { window.paxTestSetup = s; }, setup);
    if (before)
        await before(page);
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
    const page = await open("index.html");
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
    verdict("page", page.problems.length === 0 && page.warnings.length === 0 && Number.isInteger(k) && k >= 1 &&
            Math.round(title.height) === k * title.canvas[1],
            page.problems.length || page.warnings.length ? page.problems.concat(page.warnings).slice(0, 3).join("; ") :
            `title after ${title.firstFrame.toFixed(0)} ms, ${title.canvas.join("x")} shown ${k} times in a ${title.viewport.join("x")} window`);

    // A key the title ignores starts the sound; the title's music then plays.
    await hold(page, "ArrowLeft", 200);
    await sleep(3000);
    const tap = await page.evaluate(() => Module.paxAudioTap);
    verdict("sound", tap.loud > 0 && tap.peak > 64 && tap.node === "AudioWorkletNode",
            `${tap.blocks} blocks pulled in 3 s by the ${tap.node || "missing node"}, ${tap.loud} of them not silent, peak ${tap.peak}`);

    // A browser without AudioWorklet plays the same sound from a ScriptProcessorNode.
    const old = await open("index.html", null, { before: (p) => p.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; }) });
    await old.waitForFunction(() => window.Module && Module.paxFrames > 0, { timeout: guard });
    await hold(old, "ArrowLeft", 200);
    await sleep(3000);
    const oldTap = await old.evaluate(() => Module.paxAudioTap);
    verdict("sound without a worklet", oldTap.loud > 0 && oldTap.peak > 64 && oldTap.node === "ScriptProcessorNode" &&
            old.problems.length === 0, old.problems.slice(0, 3).join("; ") ||
            `${oldTap.blocks} blocks pulled in 3 s by the ${oldTap.node || "missing node"}, ${oldTap.loud} of them not silent, peak ${oldTap.peak}`);
    await old.close();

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
        const page = await open(`${http0.origin}/index.html`, null, { before: async (p) => {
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
        verdict("wire", total <= 3.1e6 && page.problems.length === 0 && page.warnings.length === 0,
                page.problems.concat(page.warnings).slice(0, 3).join("; ") ||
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
                before: (p) => p.emulateNetworkConditions(PredefinedNetworkConditions[profile]) });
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
    const onLoad = single.problems.concat(single.warnings);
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

    const broken = await open("index.html", null, { before: async (p) => {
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
    const plain = await open("index.html", null, { before: async (p) => {
        p.on("request", (r) => asked.push(path.basename(new URL(r.url()).pathname)));
        await p.evaluateOnNewDocument(() => { delete window.DecompressionStream; });
    } });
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
