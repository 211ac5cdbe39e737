// audio.js — the page's side of the sound driver (SDL_webaudio.c): the driver opens and closes
// the sound through Module.paxAudioOpen and paxAudioClose, and the page pulls the game's
// blocks of signed 16-bit samples with Module._pax_web_audio_pull as the browser needs them.
//
// Browsers start sound only after the user did something, so the AudioContext is made at the
// first key, touch or click (input.js calls Module.paxStartSound), or at once when the page had
// one before the game opened its sound; Module.paxSuspendSound holds it while the page is
// hidden. Where the browser has an AudioWorklet the samples play on its audio thread
// (audio-worklet.js), the main thread only running the mixer when the worklet asks; elsewhere
// a ScriptProcessorNode pulls the blocks on the main thread.
"use strict";
(function () {
  const Module = window.Module;
  // What the last blocks of sound held, for whoever wants to look: blocks pulled, blocks with
  // a sample not zero, the largest sample seen, and the node that plays them.
  const tap = Module.paxAudioTap = { blocks: 0, loud: 0, peak: 0, node: "" };
  // The blocks queued on the audio thread: two of SDL's blocks, about 90 ms at the game's rate.
  const ahead = 2;
  let opened = null;   // { freq, channels, samples } as the driver opened it
  let audio = null;  // { context, node }
  let gesture = false;

  // The game's next block as floats, channels interleaved, for a player of the format it was
  // made for; silence once the program ended. Null when the sound was closed meanwhile (a
  // worklet's request may still be on its way).
  function pull(made) {
    if (opened !== made)
      return null;
    const length = opened.samples * opened.channels;
    const floats = new Float32Array(length);
    const block = Module.paxRunning ? Module._pax_web_audio_pull() : 0;
    let peak = 0;
    if (block) {
      const samples = new Int16Array(Module.HEAPU8.buffer, block, length);
      for (let i = 0; i < length; i++) {
        floats[i] = samples[i] / 32768;
        peak = Math.max(peak, Math.abs(samples[i]));
      }
    }
    tap.blocks++;
    if (peak > 0)
      tap.loud++;
    tap.peak = Math.max(tap.peak, peak);
    return floats;
  }

  function scriptProcessor(context) {
    const made = opened, channels = opened.channels;
    const node = context.createScriptProcessor(opened.samples, 0, channels);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer, floats = pull(made);
      for (let c = 0; c < channels; c++) {
        const data = out.getChannelData(c);
        for (let i = 0; i < out.length; i++)
          data[i] = floats ? floats[i * channels + c] : 0;
      }
    };
    tap.node = "ScriptProcessorNode";
    return node;
  }

  async function worklet(context) {
    const source = window.paxInlineFiles && window.paxInlineFiles["audio-worklet.js"];
    // The single file carries the worklet's source; a page opened from the disk has no origin a
    // blob: URL would belong to, so it goes as a data: URL.
    const url = source ? "data:text/javascript," + encodeURIComponent(source) : "audio-worklet.js";
    await context.audioWorklet.addModule(url);
    const node = new AudioWorkletNode(context, "pax-sound", {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [opened.channels],
      processorOptions: { ahead },
    });
    const made = opened;
    node.port.onmessage = () => {
      const floats = pull(made);
      if (floats)
        node.port.postMessage(floats, [floats.buffer]);
    };
    tap.node = "AudioWorkletNode";
    return node;
  }

  async function begin() {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext || !opened || audio)
      return;
    let context;
    try {
      context = new AudioContext({ sampleRate: opened.freq });
    } catch (e) {
      console.log("no sound: the browser plays no " + opened.freq + " Hz (" + e.message + ")");
      return;
    }
    audio = { context, node: null };
    let node = null;
    if (context.audioWorklet && typeof AudioWorkletNode === "function") {
      try {
        node = await worklet(context);
      } catch (e) {
        console.log("the sound plays on the main thread: " + e.message);
      }
    }
    if (audio === null || audio.context !== context) // closed meanwhile
      return;
    node = node || scriptProcessor(context);
    node.connect(context.destination);
    audio.node = node;
    if (context.state !== "running")
      context.resume();
  }

  // A key, touch or click (input.js tells): the sound may start, or go on after the page was
  // hidden.
  Module.paxStartSound = () => {
    gesture = true;
    if (!audio)
      begin();
    else if (audio.context.state !== "running")
      audio.context.resume();
  };

  // The page is hidden: the sound waits.
  Module.paxSuspendSound = () => {
    if (audio && audio.context.state === "running")
      audio.context.suspend();
  };

  // The driver's open: 1 when the browser has WebAudio; the node comes with the first gesture.
  Module.paxAudioOpen = (freq, channels, samples) => {
    if (!(window.AudioContext || window.webkitAudioContext))
      return 0;
    opened = { freq, channels, samples };
    if (gesture || (navigator.userActivation && navigator.userActivation.hasBeenActive))
      begin();
    return 1;
  };

  Module.paxAudioClose = () => {
    if (audio) {
      if (audio.node)
        audio.node.disconnect();
      audio.context.close();
    }
    audio = null;
    opened = null;
  };
})();
