// A UCI engine started as a child process, read line by line, every wait bounded.
import { spawn } from 'node:child_process';

export class uci_session {
  constructor(command, args = []) {
    this.child = spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = [];
    this.waiters = [];
    this.exited = new Promise((resolve) => this.child.on('exit', (code) => resolve(code)));
    let rest = '';
    this.child.stdout.on('data', (bytes) => {
      rest += bytes;
      let end;
      while ((end = rest.indexOf('\n')) >= 0) {
        const line = rest.slice(0, end).replace(/\r$/, '');
        rest = rest.slice(end + 1);
        this.lines.push({ line, at: performance.now() });
        this.waiters = this.waiters.filter((waiter) => !waiter(line));
      }
    });
  }

  send(text) {
    this.child.stdin.write(text + '\n');
  }

  // The first line from now on that starts with `prefix`; the lines before it are kept in `seen`.
  until(prefix, seconds = 60) {
    const seen = [];
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no "${prefix}" within ${seconds} s; saw ${seen.slice(-5).join(' | ')}`)), seconds * 1000);
      this.waiters.push((line) => {
        seen.push(line);
        if (!line.startsWith(prefix)) return false;
        clearTimeout(timer);
        resolve({ line, seen, at: performance.now() });
        return true;
      });
    });
  }

  async close() {
    if (this.child.exitCode === null) {
      this.send('quit');
      const timer = setTimeout(() => this.child.kill(), 10000);
      await this.exited;
      clearTimeout(timer);
    }
  }
}
