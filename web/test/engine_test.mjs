// The web build under Node: the native engine's bench signature, and a UCI session with every kind of go.
//   node --test web/test/engine_test.mjs   (VELKORO_WASM and VELKORO_NATIVE name the two builds)
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { uci_session } from './uci_session.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const wasm = process.env.VELKORO_WASM || `${root}/build/wasm/velkoro.js`;
const native = process.env.VELKORO_NATIVE || `${root}/build/release/velkoro`;

const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));
const start_wasm = () => new uci_session(process.execPath, [wasm]);

async function bench_nodes(session, options, depth) {
  for (const [name, value] of options) session.send(`setoption name ${name} value ${value}`);
  session.send(`bench ${depth}`);
  const { line } = await session.until('Nodes searched:', 600);
  await session.close();
  return Number(line.split(':')[1]);
}

for (const [label, options, depth] of [
  ['the default bench', [], ''],
  ['the bench without the network', [['Use Network', 'false']], ''],
]) {
  test(`${label} searches as many nodes as the native build`, async () => {
    const [web, own] = await Promise.all([
      bench_nodes(start_wasm(), options, depth),
      bench_nodes(new uci_session(native), options, depth),
    ]);
    assert.ok(own > 0);
    assert.equal(web, own);
  });
}

test('a scripted session: identification, options, every limit, ponderhit, stop, quit', async () => {
  const engine = start_wasm();
  try {
    engine.send('uci');
    const block = await engine.until('uciok');
    assert.ok(block.seen.some((line) => /^id name Velkoro .* wasm32$/.test(line)));
    for (const option of ['Hash', 'MultiPV', 'Use Network', 'UCI_Chess960', 'Threads'])
      assert.ok(block.seen.some((line) => line.startsWith(`option name ${option} type`)), option);
    engine.send('isready');
    await engine.until('readyok');

    engine.send('position startpos moves e2e4 e7e5');
    for (const go of ['go depth 6', 'go nodes 20000', 'go movetime 200', 'go wtime 2000 btime 2000 winc 10 binc 10',
      'go wtime 3000 btime 3000 movestogo 20']) {
      engine.send(go);
      const { line } = await engine.until('bestmove');
      assert.match(line, /^bestmove [a-h][1-8][a-h][1-8]/, go);
    }

    engine.send('position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1');
    engine.send('go mate 1');
    assert.match((await engine.until('bestmove')).line, /^bestmove d1d8/);

    engine.send('setoption name MultiPV value 3');
    engine.send('position startpos');
    engine.send('go depth 5');
    const lines = await engine.until('bestmove');
    assert.ok(lines.seen.some((line) => / multipv 3 /.test(line)));
    engine.send('setoption name MultiPV value 1');

    // A ponder search holds its move until ponderhit turns it into an ordinary one.
    engine.send('position startpos moves e2e4');
    engine.send('go ponder wtime 1000 btime 1000');
    await pause(300);
    engine.send('ponderhit');
    await engine.until('bestmove');

    // An infinite search answers a stop at once, long before it would end by itself.
    engine.send('position startpos');
    engine.send('go infinite');
    await pause(1000);
    const sent = performance.now();
    engine.send('stop');
    const { at } = await engine.until('bestmove');
    assert.ok(at - sent < 100, `stop answered after ${Math.round(at - sent)} ms`);

    engine.send('quit');
    assert.equal(await engine.exited, 0);
  } finally {
    await engine.close();
  }
});
