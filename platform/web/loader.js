// loader.js — fetches the program (its script, its WebAssembly and its pictures and sounds) and
// starts it, with a progress bar from the first byte to the first picture.
//
// The files come gzip-compressed (NAME.gz, made by the web build) and are unpacked here with
// the browser's DecompressionStream, so that a static server which compresses nothing still
// sends the small form; a browser without DecompressionStream fetches the files as they are.
// A server that already marks the .gz files as gzip-encoded hands over the unpacked bytes,
// which are taken as they come. The single-file page (paxteron.html) carries the same .gz
// files inside itself, base64, in window.paxInlineFiles, and fetches nothing.
//
// Its script tag names the program (data-program) and, for the test variant, data-settings.
// A failed file is named on the page with the reason. Opened from the disk (file://), the
// page cannot fetch: it says in one line how to open it instead.
"use strict";
(function () {
  const script = document.currentScript;
  const program = script.dataset.program;
  const inline = window.paxInlineFiles || null;
  const status = document.getElementById("status");
  const bar = document.getElementById("progress");
  const Module = window.Module;
  // What the loader saw, for whoever wants to look: bytes received and expected, the times the
  // bar moved, the files that failed.
  const load = Module.paxLoad = { received: 0, total: 0, steps: 0, failed: [] };

  function say(text) {
    status.textContent = text;
  }

  if (location.protocol === "file:" && !inline) {
    bar.hidden = true;
    say("Opened from the disk, this page cannot load the game: serve its folder (python3 -m http.server, " +
        "then open http://localhost:8000/) or open paxteron.html, which plays from the disk.");
    status.classList.add("hint");
    return;
  }

  const inflate = typeof DecompressionStream === "function";
  const gzipped = (bytes) => bytes.length > 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;

  async function gunzip(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // A failed file: its name and why.
  class LoadError extends Error {
    constructor(file, why) {
      super(`${file}: ${why}`);
      this.file = file;
    }
  }

  // The files whose lengths are known, of how many: until all are, the bar shows no share.
  const sized = { known: 0, files: 3 };

  function showProgress() {
    const mb = (n) => (n / 1e6).toFixed(1);
    load.steps++;
    if (sized.known < sized.files || !load.total) {
      bar.removeAttribute("value");
      say(`Loading… ${mb(load.received)} MB`);
      return;
    }
    bar.max = Math.max(load.total, load.received);
    bar.value = load.received;
    say(`Loading… ${mb(load.received)} of ${mb(load.total)} MB`);
  }

  // One file's bytes, unpacked. sizes[url] collects its length as the server gave it, so that
  // the total is known once every file's first bytes are in. (XMLHttpRequest, not fetch: its
  // progress events count the bytes as they arrive.)
  async function fetchFile(name, sizes) {
    if (inline) {
      const text = atob(inline[name + ".gz"]);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++)
        bytes[i] = text.charCodeAt(i);
      return gunzip(bytes);
    }
    const url = inflate ? name + ".gz" : name;
    const bytes = await new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open("GET", url);
      request.responseType = "arraybuffer";
      let counted = 0;
      request.onprogress = (event) => {
        if (!(url in sizes)) {
          sizes[url] = event.lengthComputable ? event.total : 0;
          load.total = Object.values(sizes).reduce((a, b) => a + b, 0);
          sized.known += event.lengthComputable ? 1 : 0;
        }
        load.received += event.loaded - counted;
        counted = event.loaded;
        showProgress();
      };
      request.onload = () => {
        if (request.status !== 200) {
          reject(new LoadError(url, `the server answered ${request.status} ${request.statusText}`.trim()));
          return;
        }
        const body = new Uint8Array(request.response);
        load.received += body.length - counted;
        resolve(body);
      };
      request.onerror = () => reject(new LoadError(url, "the network failed"));
      request.onabort = () => reject(new LoadError(url, "the download was cut off"));
      request.send();
    });
    if (!inflate || !gzipped(bytes))
      return bytes;
    try {
      return await gunzip(bytes);
    } catch (e) {
      throw new LoadError(url, "it is not a valid gzip file (" + e.message + ")");
    }
  }

  // The page's installable parts: the manifest and the service worker that keeps its files
  // for a visit without the network. The test variant and the single file have neither.
  function installable() {
    if (script.dataset.settings || inline || !/^https?:$/.test(location.protocol))
      return;
    const link = document.createElement("link");
    link.rel = "manifest";
    link.href = "manifest.webmanifest";
    document.head.appendChild(link);
    if ("serviceWorker" in navigator)
      navigator.serviceWorker.register("sw.js").catch((e) => console.log("no offline copy: " + e.message));
  }

  async function start() {
    const sizes = {};
    const names = [".js", ".wasm", ".data"].map((ext) => program + ext);
    const results = await Promise.allSettled(names.map((name) => fetchFile(name, sizes)));
    const failed = results.filter((r) => r.status === "rejected");
    if (failed.length) {
      load.failed = failed.map((r) => r.reason.file || "?");
      bar.hidden = true;
      say("The game could not be loaded. " + failed.map((r) => r.reason.message).join("; ") + ".");
      status.classList.add("error");
      return;
    }
    const [code, wasm, data] = results.map((r) => r.value);
    // A server that gave no lengths: the whole is what came.
    if (sized.known < sized.files) {
      load.total = load.received;
      sized.known = sized.files;
    }
    if (inline)
      bar.hidden = true;
    else
      showProgress();
    say("Starting…");
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = () => data.buffer;
    Module.paxOnFirstFrame = () => {
      bar.hidden = true;
      installable();
    };
    const run = document.createElement("script");
    run.textContent = new TextDecoder().decode(code);
    document.body.appendChild(run);
  }

  start();
})();
