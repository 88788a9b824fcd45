// The web build's surroundings: UCI lines come in as a worker's messages (or Node's standard input) and go out
// as messages (or standard output), one line each, exactly as the native engine reads and writes them.
Module.velkoroInput = (function () {
  const chunks = [];
  let offset = 0;
  let ended = false;
  let wake = null;
  const encoder = new TextEncoder();
  const pending = () => chunks.length > 0 || ended;
  const arrived = () => {
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  };
  // The next turn of the event loop, without the clamping that nested timers get.
  let next_turn;
  if (typeof setImmediate == 'function') {
    next_turn = (f) => setImmediate(f);
  } else {
    const channel = new MessageChannel();
    const waiting = [];
    channel.port1.onmessage = () => waiting.shift()();
    next_turn = (f) => {
      waiting.push(f);
      channel.port2.postMessage(0);
    };
  }
  return {
    push(text) {
      chunks.push(typeof text == 'string' ? encoder.encode(text) : new Uint8Array(text));
      arrived();
    },
    end() {
      ended = true;
      arrived();
    },
    pending: () => (pending() ? 1 : 0),
    take(to, room) {
      if (!chunks.length) return ended ? -1 : 0;
      let copied = 0;
      while (chunks.length && copied < room) {
        const chunk = chunks[0];
        const count = Math.min(room - copied, chunk.length - offset);
        HEAPU8.set(chunk.subarray(offset, offset + count), to + copied);
        copied += count;
        offset += count;
        if (offset == chunk.length) {
          chunks.shift();
          offset = 0;
        }
      }
      return copied;
    },
    wait(milliseconds) {
      return new Promise((resolve) => {
        if (pending()) return resolve();
        let timer = null;
        const finish = () => {
          if (wake === finish) wake = null;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        wake = finish;
        if (milliseconds == 0) next_turn(finish);
        else if (milliseconds > 0) timer = setTimeout(finish, milliseconds);
      });
    },
  };
})();

if (typeof importScripts == 'function') {
  // A Web Worker: each message is one or more lines; each output line is one message.
  self.onmessage = (event) => Module.velkoroInput.push(String(event.data) + '\n');
  Module.print = (line) => postMessage(line);
  Module.onAbort = (reason) => postMessage({ error: String(reason) });
  // A module that cannot be fetched fails in a promise, which a worker does not report on its own.
  self.addEventListener('unhandledrejection', (event) => postMessage({ error: String(event.reason) }));
} else if (typeof process == 'object' && process.versions && process.versions.node) {
  // Node: standard input and output, as the native engine has them; the module is read from beside the script.
  Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'velkoro.wasm'));
  process.stdin.on('data', (bytes) => Module.velkoroInput.push(bytes));
  process.stdin.on('end', () => Module.velkoroInput.end());
}
