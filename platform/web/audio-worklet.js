// audio-worklet.js — the page's sound on the browser's audio thread: an AudioWorkletProcessor
// that plays the blocks the page's main thread sends it (audio.js), each the game's mixer
// output for one SDL block, as 32-bit float samples with the channels interleaved.
//
// It asks for a block (a message of its own) whenever fewer than `ahead` blocks are queued or
// on their way, and plays silence while none has arrived: the mixer runs on the main thread,
// between the game's frames, and the audio thread never waits for it.
"use strict";

class PaxSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.channels = options.outputChannelCount[0];
    this.ahead = options.processorOptions.ahead;
    this.queue = [];
    this.offset = 0; // frames of the oldest block already played
    this.asked = 0;
    this.port.onmessage = (event) => {
      this.asked--;
      this.queue.push(event.data);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const frames = out[0].length, channels = this.channels;
    let at = 0;
    while (at < frames && this.queue.length) {
      const block = this.queue[0];
      const length = block.length / channels;
      const take = Math.min(frames - at, length - this.offset);
      for (let c = 0; c < channels; c++) {
        const data = out[c];
        for (let i = 0; i < take; i++)
          data[at + i] = block[(this.offset + i) * channels + c];
      }
      at += take;
      this.offset += take;
      if (this.offset === length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    while (this.queue.length + this.asked < this.ahead) {
      this.port.postMessage(0);
      this.asked++;
    }
    return true;
  }
}

registerProcessor("pax-sound", PaxSound);
