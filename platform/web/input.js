// input.js — the page's inputs beside the keyboard: on-screen controls on a touch screen,
// gamepads, and what keeps them honest: no key stays held when the page loses the focus or is
// hidden, a hidden page stands still, and in a frame of another page the game's keys stay ours.
//
// Every input becomes the game's own keys, pressed and released through the video driver's
// key queue (Module._pax_web_key, SDL_webvideo.c): the game sees nothing it would not see from
// a keyboard. A key held by several inputs at once (a pad's d-pad and its stick, a key and a
// touch) is pressed when the first takes it and released when the last lets go.
//
// index.html calls paxInput.attach once, and asks paxInput.layOut where the picture goes: on a
// touch screen the picture and the controls are placed here, elsewhere the page places it.
"use strict";
window.paxInput = (function () {
    // SDL's key numbers for the game's keys.
    const UP = 273, DOWN = 274, RIGHT = 275, LEFT = 276, SPACE = 32, LCTRL = 306, ESCAPE = 27;
    const keyboard = { ArrowUp: UP, ArrowDown: DOWN, ArrowRight: RIGHT, ArrowLeft: LEFT,
                       Space: SPACE, ControlLeft: LCTRL, Escape: ESCAPE };

    let page = null;            // what attach was given
    let soundStarted = false;   // the user has started the sound (browsers want a gesture)
    const holding = new Map();  // input ("key:Space", "touch:3", "pad:0") -> Set of SDL keys
    // Keys taken from an input when the page lost the focus, which it presses again only after
    // letting go: a pad button or a finger still down then does not press on its own.
    const spent = new Map();    // input -> Set of SDL keys

    // How many inputs hold key sym.
    function holders(sym) {
        let n = 0;
        for (const keys of holding.values())
            n += keys.has(sym);
        return n;
    }

    function press(input, sym) {
        if (!page.ready() || (spent.get(input) && spent.get(input).has(sym)))
            return;
        let keys = holding.get(input);
        if (!keys)
            holding.set(input, keys = new Set());
        if (keys.has(sym))
            return;
        keys.add(sym);
        if (holders(sym) === 1)
            page.module._pax_web_key(sym, 1);
    }

    function release(input, sym) {
        const keys = holding.get(input);
        if (!keys || !keys.delete(sym))
            return;
        if (!keys.size)
            holding.delete(input);
        if (holders(sym) === 0 && page.ready())
            page.module._pax_web_key(sym, 0);
    }

    // Makes input hold exactly the keys of want (an iterable), releasing the others it held.
    function holdOnly(input, want) {
        const wanted = new Set(want);
        const gone = spent.get(input);
        if (gone) {
            for (const sym of [...gone])
                if (!wanted.has(sym))
                    gone.delete(sym);
            if (!gone.size)
                spent.delete(input);
        }
        for (const sym of [...(holding.get(input) || [])])
            if (!wanted.has(sym))
                release(input, sym);
        for (const sym of wanted)
            press(input, sym);
    }

    // Lets go of every key of every input.
    function releaseAll() {
        for (const [input, keys] of [...holding]) {
            const gone = new Set(keys);
            for (const sym of gone)
                release(input, sym);
            spent.set(input, gone);
        }
    }

    // The first key, touch or click starts the sound (again after the page was hidden).
    function startSound() {
        // Not before the browser allows it (a pad's buttons, for one, do not count).
        if (navigator.userActivation && !navigator.userActivation.hasBeenActive)
            return;
        soundStarted = true;
        page.sound(true);
    }

    // -----------------------------------------------------------------------------------------
    // Keyboard
    // -----------------------------------------------------------------------------------------

    function onKey(event, down) {
        const sym = keyboard[event.code];
        if (sym === undefined)
            return;
        // The game's keys never scroll the page or, in a frame, the page around it.
        event.preventDefault();
        if (down)
            startSound();
        if (event.repeat)
            return;
        // A key's own press is always a new one (its release may have gone to another window).
        spent.delete("key:" + event.code);
        holdOnly("key:" + event.code, down ? [sym] : []);
    }

    // -----------------------------------------------------------------------------------------
    // Touch: a direction pad of eight directions, fire and back, each finger on its own
    // -----------------------------------------------------------------------------------------

    let touch = false;          // the controls are shown
    let controls = null;        // { root, pad, fire, back }

    // The keys of a finger at (x, y) on the pad: none near the middle, else the nearest of the
    // eight directions.
    function padKeys(pad, x, y) {
        const r = pad.getBoundingClientRect();
        const dx = x - (r.left + r.width / 2), dy = y - (r.top + r.height / 2);
        if (Math.hypot(dx, dy) < r.width * 0.12)
            return [];
        const sector = (Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) + 8) % 8;
        return [[RIGHT], [RIGHT, DOWN], [DOWN], [DOWN, LEFT], [LEFT], [LEFT, UP], [UP], [UP, RIGHT]][sector];
    }

    function makeControls() {
        const style = document.createElement("style");
        style.textContent = `
            #pax-touch { position: fixed; inset: 0; pointer-events: none; z-index: 2; }
            #pax-touch > div { position: absolute; pointer-events: auto; touch-action: none;
                               user-select: none; -webkit-user-select: none; -webkit-touch-callout: none;
                               box-sizing: border-box; border: 2px solid #555; color: #888;
                               display: flex; align-items: center; justify-content: center;
                               font: bold 16px sans-serif; }
            #pax-pad { border-radius: 50%; background: radial-gradient(#222 20%, #161616 21%); }
            #pax-fire { border-radius: 50%; background: #2a1a1a; border-color: #844 !important; }
            #pax-back { border-radius: 12px; background: #1a1a1a; }
            body.pax-touch #keys { display: none; }`;
        document.head.appendChild(style);
        const root = document.createElement("div");
        root.id = "pax-touch";
        const part = (id, text) => {
            const e = document.createElement("div");
            e.id = id;
            e.textContent = text;
            root.appendChild(e);
            return e;
        };
        controls = { root, pad: part("pax-pad", ""), fire: part("pax-fire", "FIRE"), back: part("pax-back", "BACK") };
        // A finger keeps its control until it lifts (pointer capture), and on the pad changes
        // direction as it slides.
        const finger = (element, keysAt) => {
            const input = (e) => "touch:" + e.pointerId;
            element.addEventListener("pointerdown", (e) => {
                e.preventDefault();
                element.setPointerCapture(e.pointerId);
                holdOnly(input(e), keysAt(e));
            });
            element.addEventListener("pointermove", (e) => {
                if (holding.has(input(e)) || element.hasPointerCapture(e.pointerId))
                    holdOnly(input(e), keysAt(e));
            });
            for (const type of ["pointerup", "pointercancel", "lostpointercapture"])
                element.addEventListener(type, (e) => holdOnly(input(e), []));
            element.addEventListener("contextmenu", (e) => e.preventDefault());
        };
        finger(controls.pad, (e) => padKeys(controls.pad, e.clientX, e.clientY));
        finger(controls.fire, () => [SPACE]);
        finger(controls.back, () => [ESCAPE]);
        document.body.appendChild(root);
    }

    function showControls() {
        if (touch)
            return;
        touch = true;
        makeControls();
        document.body.classList.add("pax-touch");
        page.layOut();
    }

    // Places the picture and the controls on a touch screen; false elsewhere (the page then
    // places the picture). The picture (the whole canvas: the title reaches past the playfield)
    // is scaled by the largest whole number of device pixels that leaves the controls their
    // room: in portrait at the top with the controls below it, in landscape centred with the
    // controls beside it.
    function layOut(canvas) {
        if (!touch)
            return false;
        const W = window.innerWidth, H = window.innerHeight, dpr = window.devicePixelRatio || 1;
        const pw = canvas.width, ph = canvas.height;
        const portrait = H >= W;
        const room = Math.min(W, H) * 0.3;   // the least room the controls want
        let k = Math.max(1, Math.floor(Math.min(W * dpr / pw, H * dpr / ph)));
        const fits = (k) => portrait ? H - ph * k / dpr >= room : (W - pw * k / dpr) / 2 >= room;
        while (k > 1 && !fits(k))
            k--;
        // The picture's corner on whole device pixels.
        const left = Math.floor((W * dpr - pw * k) / 2) / dpr;
        const top = portrait ? 0 : Math.floor((H * dpr - ph * k) / 2) / dpr;
        const picture = { left, top, width: pw * k / dpr, height: ph * k / dpr };
        // A transform, not a size: the layout rounds lengths to 1/64 of a CSS pixel, and a width
        // of 800 device pixels at three a CSS pixel would then miss a column of the picture.
        Object.assign(canvas.style, { position: "absolute", margin: "0", left: "0", top: "0",
                                      width: pw + "px", height: ph + "px", transformOrigin: "0 0",
                                      transform: `translate(${left}px, ${top}px) scale(${k / dpr})` });
        const put = (e, x, y, w, h) => Object.assign(e.style, { left: x + "px", top: y + "px", width: w + "px", height: h + "px" });
        let pad, padX, padY, rightX, areaY, areaH;
        if (portrait) {
            areaY = picture.height;
            areaH = H - areaY;
            pad = Math.min(areaH * 0.8, W * 0.48);
            padX = W * 0.04;
            rightX = W - W * 0.04;
        } else {
            areaY = 0;
            areaH = H;
            const side = picture.left;
            pad = Math.min(side * 0.9, H * 0.6);
            padX = (side - pad) / 2;
            rightX = picture.left + picture.width + side - (side - pad) / 2;
        }
        padY = areaY + (areaH - pad) / 2;
        put(controls.pad, padX, padY, pad, pad);
        const fire = pad * 0.6, back = pad * 0.32;
        put(controls.fire, rightX - fire, padY + pad - fire, fire, fire);
        put(controls.back, rightX - back, padY, back, back * 0.6);
        layOut.picture = picture;
        return true;
    }

    // -----------------------------------------------------------------------------------------
    // Gamepads: read once per animation frame while any is connected
    // -----------------------------------------------------------------------------------------

    // The mapping of the native game's pads (docs/gamepad.md), in the Gamepad API's standard
    // numbering: the d-pad (12 to 15) and the left stick move, 0 and 1 fire, Start (9) chooses
    // like fire, Back (8) is Escape. An axis presses beyond half its travel and lets go below
    // 12288/32767 of it, as the native game's does.
    const PRESS = 0.5, LET_GO = 12288 / 32767;
    let polling = false, padSaid = false;

    function padWants(pad) {
        const on = (i) => !!(pad.buttons[i] && pad.buttons[i].pressed);
        const held = holding.get("pad:" + pad.index) || new Set();
        const axis = (i, sym, sign) => {
            const v = (pad.axes[i] || 0) * sign;
            return v > PRESS || (held.has(sym) && v > LET_GO);
        };
        const keys = [];
        if (on(12) || axis(1, UP, -1)) keys.push(UP);
        if (on(13) || axis(1, DOWN, 1)) keys.push(DOWN);
        if (on(14) || axis(0, LEFT, -1)) keys.push(LEFT);
        if (on(15) || axis(0, RIGHT, 1)) keys.push(RIGHT);
        if (on(0) || on(1) || on(9)) keys.push(SPACE);
        if (on(8)) keys.push(ESCAPE);
        return keys;
    }

    function pollPads() {
        const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
        const seen = new Set();
        for (const pad of pads) {
            if (!pad || !pad.connected)
                continue;
            seen.add("pad:" + pad.index);
            if (!padSaid) {
                padSaid = true;
                say("Gamepad found: its d-pad or left stick moves, A or B fires, Start chooses, Back leaves.");
            }
            const keys = padWants(pad);
            if (keys.length)
                startSound();
            holdOnly("pad:" + pad.index, keys);
        }
        for (const input of [...holding.keys()])
            if (input.startsWith("pad:") && !seen.has(input))
                holdOnly(input, []);
        polling = seen.size > 0;
        if (polling)
            requestAnimationFrame(pollPads);
    }

    // One line at the foot of the page for a few seconds.
    function say(text) {
        const line = document.createElement("p");
        line.id = "pax-said";
        line.textContent = text;
        Object.assign(line.style, { position: "fixed", left: "0", right: "0", bottom: "8px", margin: "0",
                                    textAlign: "center", color: "#e0e0e0", zIndex: "3", pointerEvents: "none" });
        document.body.appendChild(line);
        setTimeout(() => line.remove(), 6000);
    }

    function padConnected() {
        if (!polling) {
            polling = true;
            requestAnimationFrame(pollPads);
        }
    }

    // -----------------------------------------------------------------------------------------
    // Focus, visibility and frames of other pages
    // -----------------------------------------------------------------------------------------

    let shown = !document.hidden;

    function setShown(now) {
        if (now === shown)
            return;
        shown = now;
        if (page.module.calledRun)
            page.module._pax_web_pause(now ? 0 : 1);
        if (soundStarted)
            page.sound(now);
        if (now && navigator.getGamepads)
            padConnected();
    }

    // A page in a frame of another gets the keys only once it has the focus: until then it
    // says so over the picture, and a click there gives it the focus and starts the sound.
    function makeOverlay() {
        let inFrame;
        try {
            inFrame = window.self !== window.top;
        } catch (e) {
            inFrame = true;
        }
        if (!inFrame)
            return;
        const overlay = document.createElement("div");
        overlay.id = "pax-click";
        overlay.textContent = "Click to play";
        Object.assign(overlay.style, {
            position: "fixed", inset: "0", zIndex: "3", display: "flex", alignItems: "center",
            justifyContent: "center", background: "rgba(0, 0, 0, 0.6)", color: "#e0e0e0",
            font: "bold 28px sans-serif", cursor: "pointer",
        });
        const update = () => { overlay.style.display = document.hasFocus() ? "none" : "flex"; };
        overlay.addEventListener("pointerdown", () => {
            window.focus();
            startSound();
            overlay.style.display = "none";
        });
        window.addEventListener("focus", update);
        window.addEventListener("blur", update);
        document.body.appendChild(overlay);
        update();
    }

    // page: { module, ready() (the game takes keys), sound(on) (start or resume the sound, or
    // suspend it), layOut() (place the picture again) }.
    function attach(options) {
        page = options;
        window.addEventListener("keydown", (e) => onKey(e, true));
        window.addEventListener("keyup", (e) => onKey(e, false));
        // Browsers let a page start its sound on a key, a mouse button or a finger lifted.
        window.addEventListener("pointerdown", (e) => e.pointerType === "mouse" && startSound());
        window.addEventListener("pointerup", startSound);
        window.addEventListener("touchstart", showControls, { passive: true });
        if (window.matchMedia && matchMedia("(pointer: coarse)").matches)
            document.addEventListener("DOMContentLoaded", showControls);
        window.addEventListener("gamepadconnected", padConnected);
        window.addEventListener("gamepaddisconnected", () => polling || pollPads());
        window.addEventListener("blur", releaseAll);
        window.addEventListener("pagehide", () => { releaseAll(); setShown(false); });
        window.addEventListener("pageshow", () => setShown(!document.hidden));
        document.addEventListener("visibilitychange", () => {
            if (document.hidden)
                releaseAll();
            setShown(!document.hidden);
        });
        document.addEventListener("DOMContentLoaded", makeOverlay);
        // The program may start while the page is hidden.
        const initialized = page.module.onRuntimeInitialized;
        page.module.onRuntimeInitialized = () => {
            if (!shown)
                page.module._pax_web_pause(1);
            if (initialized)
                initialized();
        };
    }

    return { attach, layOut, releaseAll };
})();
