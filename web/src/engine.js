// The engine in its Web Worker: UCI lines out and in, and the analysis request that is running or waits.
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
