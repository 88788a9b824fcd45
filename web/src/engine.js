// The engine in its Web Worker: UCI lines out and in, the search that runs and the one that waits for it.
export class engine_worker {
  // on_line(line) for every line the engine writes; on_error(text) when it cannot start or stops working.
  constructor(url, on_line, on_error) {
    this.on_line = on_line;
    this.on_error = on_error;
    try {
      this.worker = new Worker(url);
    } catch (error) {
      on_error(`the engine's worker could not start: ${error.message}`);
      return;
    }
    this.worker.onmessage = (event) => {
      if (typeof event.data == 'string') this.on_line(event.data);
      else if (event.data && event.data.error) this.on_error(`the engine stopped: ${event.data.error}`);
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.on_error(`the engine could not be loaded (${event.message || 'its script failed'})`);
    };
  }

  send(line) {
    if (this.worker) this.worker.postMessage(line);
  }
}

// One search at a time: a new request stops the running one and starts when its bestmove came. A request is
// { position, go, info(info), done(best, stopped) }; options are sent just before the next search starts.
export class engine_client {
  // hooks: name(text) for the engine's name, ready() once it answered uci, message(text) for a complaint it
  // wrote, error(text) when it cannot run.
  constructor(url, hooks) {
    this.hooks = hooks;
    this.ready = false;
    this.active = null;
    this.next = null;
    this.wanted = new Map();
    this.sent = new Map();
    this.worker = new engine_worker(url, (line) => this.line(line), hooks.error);
    this.worker.send('uci');
  }

  option(name, value) {
    if (this.sent.get(name) !== value) this.wanted.set(name, value);
    else this.wanted.delete(name);
  }

  submit(request) {
    this.next = request;
    if (this.active) this.stop();
    else this.launch();
  }

  stop() {
    if (this.active && !this.active.stopping) {
      this.active.stopping = true;
      this.worker.send('stop');
    }
  }

  launch() {
    if (!this.ready || this.active || !this.next) return;
    this.active = this.next;
    this.next = null;
    for (const [name, value] of this.wanted) {
      this.worker.send(`setoption name ${name} value ${value}`);
      this.sent.set(name, value);
    }
    this.wanted.clear();
    this.worker.send(this.active.position);
    this.worker.send(this.active.go);
  }

  line(text) {
    if (text.startsWith('id name ')) this.hooks.name(text.slice(8));
    else if (text == 'uciok') {
      this.ready = true;
      this.hooks.ready();
      this.launch();
    } else if (text.startsWith('info') && this.active && !this.active.stopping) {
      const info = parse_info(text);
      if (info && info.string !== undefined) this.hooks.message(info.string);
      else if (info) this.active.info(info);
    } else if (text.startsWith('bestmove') && this.active) {
      const done = this.active;
      this.active = null;
      done.done(text.split(' ')[1], Boolean(done.stopping));
      this.launch();
    }
  }
}

// The fields of an "info" line that the page shows; null for lines without a score (currmove, status).
export function parse_info(line) {
  const words = line.split(' ');
  if (words[0] != 'info') return null;
  const info = { multipv: 1 };
  for (let i = 1; i < words.length; ++i) {
    const word = words[i];
    if (word == 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word == 'score') {
      const kind = words[++i];
      const value = Number(words[++i]);
      if (kind == 'cp') info.cp = value;
      else if (kind == 'mate') info.mate = value;
      if (words[i + 1] == 'lowerbound' || words[i + 1] == 'upperbound') info.bound = words[++i];
    } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(word)) {
      info[word] = Number(words[++i]);
    } else if (word == 'string') {
      info.string = words.slice(i + 1).join(' ');
      break;
    }
  }
  return info;
}
