// site.mjs — makes the page's publishable folder and its single-file form (cmake/stage-web.cmake
// runs it at every build of the page).
//
//   node site.mjs site SITE PAGE PROGRAM ICONS SINGLE
//       SITE      the folder to fill, emptied first: what the page loads and nothing else
//       PAGE      platform/web: index.html, its scripts (*.js), sw.js, manifest.webmanifest
//       PROGRAM   the program's folder: paxteron.js, .wasm and .data
//       ICONS     the generator's desktop icons (SIZExSIZE/apps/paxteron.png)
//       SINGLE    the single-file page to write (paxteron.html)
//   node site.mjs gzip FILE...
//       FILE.gz beside each FILE
//
// Into SITE: the page and its scripts as they are; the program's three files as they are (for
// a browser without DecompressionStream) and gzip-compressed (FILE.gz, what loader.js fetches);
// the manifest's icons at 192 and 512 pixels, the generator's 64 and 128 pixel icons enlarged
// three and four times pixel by pixel; sw.js with this build's version (a hash of every other
// file) and the list of the files it keeps. SITE-files.txt lists the folder (for its zip).
// SINGLE is index.html with every script inlined and the .gz files, base64, in
// window.paxInlineFiles: it plays opened from the disk.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

function fail(message) {
    console.error("site.mjs: " + message);
    process.exit(1);
}

function gzip(file) {
    // mtime 0 and no name in the header (zlib writes neither): the same bytes on every build.
    const packed = zlib.gzipSync(fs.readFileSync(file), { level: 9 });
    fs.writeFileSync(file + ".gz", packed);
    return packed;
}

// PNG: the chunks' CRC, and an RGBA picture read and written (8 bits a channel, no interlace,
// as the generator writes its icons).
const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes)
        c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function readPng(file) {
    const b = fs.readFileSync(file);
    let w = 0, h = 0;
    const idat = [];
    for (let at = 8; at < b.length;) {
        const length = b.readUInt32BE(at), type = b.toString("latin1", at + 4, at + 8);
        const body = b.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            w = body.readUInt32BE(0);
            h = body.readUInt32BE(4);
            if (body[8] !== 8 || body[9] !== 6 || body[12] !== 0)
                fail(`${file}: not an 8-bit RGBA PNG without interlace`);
        } else if (type === "IDAT") {
            idat.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = w * 4, rgba = Buffer.alloc(stride * h);
    for (let y = 0; y < h; y++) {
        const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const a = x >= 4 ? rgba[y * stride + x - 4] : 0, up = y ? rgba[(y - 1) * stride + x] : 0;
            const c = x >= 4 && y ? rgba[(y - 1) * stride + x - 4] : 0;
            const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
            const predictor = [0, a, up, (a + up) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? up : c][filter];
            if (predictor === undefined)
                fail(`${file}: unknown PNG filter ${filter}`);
            rgba[y * stride + x] = (line[x] + predictor) & 255;
        }
    }
    return { w, h, rgba };
}

function writePng(file, { w, h, rgba }) {
    const chunk = (type, body) => {
        const head = Buffer.alloc(8);
        head.writeUInt32BE(body.length, 0);
        head.write(type, 4, "latin1");
        const crc = Buffer.alloc(4);
        crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
        return Buffer.concat([head, body, crc]);
    };
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(w, 0);
    ihdr.writeUInt32BE(h, 4);
    ihdr.set([8, 6, 0, 0, 0], 8);
    const raw = Buffer.alloc((w * 4 + 1) * h);
    for (let y = 0; y < h; y++)
        rgba.copy(raw, y * (w * 4 + 1) + 1, y * w * 4, (y + 1) * w * 4);
    fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr),
                                          chunk("IDAT", zlib.deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]));
}

// The picture enlarged k times, each pixel a k x k square.
function enlarge({ w, h, rgba }, k) {
    const out = Buffer.alloc(w * k * h * k * 4);
    for (let y = 0; y < h * k; y++)
        for (let x = 0; x < w * k; x++)
            rgba.copy(out, (y * w * k + x) * 4, (Math.floor(y / k) * w + Math.floor(x / k)) * 4,
                      (Math.floor(y / k) * w + Math.floor(x / k)) * 4 + 4);
    return { w: w * k, h: h * k, rgba: out };
}

function makeSite(site, page, programDir, icons, single) {
    fs.rmSync(site, { recursive: true, force: true });
    fs.mkdirSync(site, { recursive: true });
    const scripts = fs.readdirSync(page).filter((n) => n.endsWith(".js") && n !== "sw.js").sort();
    for (const name of ["index.html", "manifest.webmanifest", ...scripts])
        fs.copyFileSync(path.join(page, name), path.join(site, name));
    const program = ["paxteron.js", "paxteron.wasm", "paxteron.data"];
    for (const name of program) {
        fs.copyFileSync(path.join(programDir, name), path.join(site, name));
        gzip(path.join(site, name));
    }
    for (const [size, from] of [[192, 64], [512, 128]])
        writePng(path.join(site, `icon-${size}.png`),
                 enlarge(readPng(path.join(icons, `${from}x${from}/apps/paxteron.png`)), size / from));

    // The service worker keeps everything but the uncompressed program (loaded only where the
    // browser cannot unpack, and kept then as it is fetched).
    const kept = fs.readdirSync(site).filter((n) => !program.includes(n)).sort();
    const hash = crypto.createHash("sha256");
    for (const name of kept)
        hash.update(name + "\0").update(fs.readFileSync(path.join(site, name)));
    const worker = fs.readFileSync(path.join(page, "sw.js"), "utf8");
    const version = hash.digest("hex").slice(0, 16);
    const stamped = worker.replace('"@VERSION@"', JSON.stringify(version))
                          .replace('["@FILES@"]', JSON.stringify(["./", ...kept]));
    if (stamped === worker)
        fail(`${page}/sw.js holds no "@VERSION@" and ["@FILES@"] to fill in`);
    fs.writeFileSync(path.join(site, "sw.js"), stamped);
    fs.writeFileSync(site + "-files.txt", fs.readdirSync(site).sort().join("\n") + "\n");

    // The single file: every <script src> inlined, the program's files before the page's scripts.
    let html = fs.readFileSync(path.join(site, "index.html"), "utf8");
    const files = { "audio-worklet.js": fs.readFileSync(path.join(site, "audio-worklet.js"), "utf8") };
    for (const name of program)
        files[name + ".gz"] = fs.readFileSync(path.join(site, name + ".gz")).toString("base64");
    const marker = "<!-- page scripts -->";
    if (!html.includes(marker))
        fail(`index.html has no "${marker}" before its scripts`);
    const escape = (text) => text.replace(/<\/(script)/gi, "<\\/$1");
    html = html.replace(/<script([^>]*?) src="([^"]+\.js)"([^>]*)><\/script>/g, (all, before, name, after) => {
        if (!fs.existsSync(path.join(site, name)))
            fail(`index.html loads ${name}, which the page's folder lacks`);
        return `<script${before}${after}>${escape(fs.readFileSync(path.join(site, name), "utf8"))}</script>`;
    });
    html = html.replace(marker, `<script>window.paxInlineFiles = ${escape(JSON.stringify(files))};</script>\n${marker}`);
    fs.writeFileSync(single, html);
    const size = (n) => (fs.statSync(n).size / 1024).toFixed(0) + " KiB";
    console.log(`site.mjs: ${site}, version ${version}; ${single}: ${size(single)}`);
}

const [mode, ...args] = process.argv.slice(2);
if (mode === "site" && args.length === 5)
    makeSite(...args);
else if (mode === "gzip" && args.length)
    args.forEach(gzip);
else
    fail("usage: node site.mjs site SITE PAGE PROGRAM ICONS SINGLE | gzip FILE...");
