// The analysis page in headless Chromium, as a player uses it: analysis with an arrow a line and the bar beside
// the board, the move list with clicks and keys, promotions, Chess960 castling, a loaded and a reviewed game, a
// phone-width screen. Each test writes a screenshot to build/web-test/screenshots and prints its path.
//   node --test web/test/page_test.mjs   (after make web)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = join(root, 'build/web');
const shots = join(root, 'build/web-test/screenshots');
const wait = { timeout: 60000 };
let server, url, browser;

// Debian's chromium from the path, never a downloaded browser; playwright gives it a fresh profile.
function chromium_path() {
  return process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

before(async () => {
  if (!existsSync(join(site, 'index.html'))) throw new Error(`${site} is missing: build the page first (make web)`);
  mkdirSync(shots, { recursive: true });
  console.log(`screenshots: ${shots}`);
  ({ server, url } = await serve(site));
  browser = await chromium.launch({
    executablePath: chromium_path(),
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A page on the analysis, once the engine sent its first line; errors in its scripts are collected.
async function open(viewport = { width: 1280, height: 800 }, options = {}) {
  const page = await browser.newPage({ viewport, ...options });
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.velkoro_stats?.depth >= 1, null, wait);
  return page;
}

async function screenshot(page, name, full_page = false) {
  const path = join(shots, `${name}.png`);
  await page.screenshot({ path, fullPage: full_page });
  console.log(`screenshot: ${path}`);
}

const fen = (page) => page.inputValue('#fen');
const until_fen = (page, start) =>
  page.waitForFunction((start) => document.querySelector('#fen').value.startsWith(start), start, wait);
const moves_text = (page) => page.locator('#moves .move:not(.empty)').allTextContents();

async function move(page, from, to) {
  await page.click(`#board [data-square="${from}"]`);
  await page.click(`#board [data-square="${to}"]`);
}

async function set_fen(page, text) {
  await page.fill('#fen', text);
  await page.click('#set-fen');
}

async function load_pgn(page, text) {
  await page.fill('#pgn', text);
  await page.click('#load-pgn');
}

// The squares marked as the last move.
const last_move = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#board .markers g[data-square]')]
      .filter((mark) => mark.querySelector('.marker-last-move')).map((mark) => mark.dataset.square).sort());

// The placement the board draws, as the first field of a FEN, once it is `expected` or after ten frames: a board
// that keeps up needs a few frames however fast the positions came (each drawing takes two), one that queues every
// position needs two frames for each.
const drawn_placement = (page, expected) =>
  page.evaluate(async (expected) => {
    const read = () => {
      const board = Array.from({ length: 8 }, () => Array(8).fill(''));
      for (const piece of document.querySelectorAll('#board .pieces g[data-piece]')) {
        const [colour, kind] = piece.dataset.piece;
        const square = piece.dataset.square;
        board[8 - Number(square[1])][square.charCodeAt(0) - 97] = colour == 'w' ? kind.toUpperCase() : kind;
      }
      return board.map((rank) => rank.map((cell) => cell || '1').join('').replace(/1+/g, (run) => run.length)).join('/');
    };
    for (let frame = 0; frame < 10 && read() != expected; ++frame)
      await new Promise((resolve) => requestAnimationFrame(resolve));
    return read();
  }, expected);

// The board's and the bar's boxes, and how wide the document is.
const geometry = (page) =>
  page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
    return { board: box('#board'), bar: box('#eval-bar'), panel: box('#panel'), width: document.documentElement.scrollWidth };
  });

function assert_bar_beside_board({ board, bar }) {
  assert.ok(Math.abs(bar.height - board.height) <= 1, `bar ${bar.height} px high beside a ${board.height} px board`);
  assert.ok(Math.abs(bar.top - board.top) <= 1 && bar.right <= board.left, 'the bar stands left of the board');
}

test('the start: analysed at once, an arrow for each line with the best strongest, the bar as tall as the board', async () => {
  const page = await open();
  console.log(`first info line ${Math.round(await page.evaluate(() => window.velkoro_stats.first_info_ms))} ms after loading`);
  assert.match(await page.textContent('#engine-name'), /Velkoro/);
  assert.deepEqual(await last_move(page), [], 'no move marked at the start');

  await page.selectOption('#multipv', '3');
  await page.waitForFunction(() => document.querySelectorAll('#lines li').length == 3, null, wait);
  await page.waitForFunction(() => document.querySelectorAll('#board .arrows .arrow').length == 3, null, wait);
  // Read in one go: the arrows are drawn anew with each line from the engine.
  const arrows = await page.evaluate(() =>
    [...document.querySelectorAll('#board .arrows .arrow')].map((arrow) => {
      const style = getComputedStyle(arrow.querySelector('.arrow-line'));
      return { rank: arrow.getAttribute('class'), width: parseFloat(style.strokeWidth), opacity: Number(style.opacity) };
    }));
  const [best, second, third] = ['arrow-line-1', 'arrow-line-2', 'arrow-line-3'].map((rank) =>
    arrows.find((arrow) => arrow.rank.includes(rank)));
  assert.ok(best.width > second.width && second.width > third.width, JSON.stringify(arrows));
  assert.ok(best.opacity > second.opacity && second.opacity > third.opacity, JSON.stringify(arrows));
  const first_moves = await page.evaluate(() =>
    [...document.querySelectorAll('#board .arrows .arrow')].map((arrow) => arrow.dataset.arrow));
  assert.equal(new Set(first_moves).size, 3, 'three different first moves');

  // The bar: beside the board and as tall, its score written across it at the favoured side's end.
  assert_bar_beside_board(await geometry(page));
  const label = await page.$eval('#eval-bar .score', (score) => {
    const style = getComputedStyle(score);
    const bar = score.parentElement.getBoundingClientRect();
    const box = score.getBoundingClientRect();
    return { text: score.textContent, size: parseFloat(style.fontSize), for_white: score.classList.contains('for-white'),
      near_bottom: box.bottom > bar.top + bar.height / 2, inside: box.left >= bar.left - 0.5 && box.right <= bar.right + 0.5 };
  });
  assert.match(label.text, /^(\d+\.\d|\d+|M\d+)$/);
  assert.ok(label.size >= 10 && label.inside, JSON.stringify(label));
  assert.equal(label.near_bottom, label.for_white, "White's score at White's end of the bar");
  await page.waitForFunction(() => window.velkoro_stats.depth >= 10, null, wait);
  await screenshot(page, 'start');

  // Stop holds the depth; Go starts again.
  await page.click('#go-stop');
  assert.equal(await page.textContent('#go-stop'), 'Go');
  await page.waitForTimeout(300);
  const stopped = await page.textContent('#depth');
  await page.waitForTimeout(1000);
  assert.equal(await page.textContent('#depth'), stopped);
  await page.click('#go-stop');
  await page.waitForFunction((text) => document.querySelector('#depth').textContent != text, stopped, wait);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('moves: the last one marked, the list clicked and stepped through with the keys, a promotion asks', async () => {
  const page = await open();
  await move(page, 'e2', 'e4');
  await until_fen(page, 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b');
  assert.deepEqual(await last_move(page), ['e2', 'e4']);
  await move(page, 'e7', 'e5');
  await until_fen(page, 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w');
  await move(page, 'g1', 'f3');
  await until_fen(page, 'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b');
  assert.deepEqual(await moves_text(page), ['e4', 'e5', 'Nf3']);
  assert.deepEqual(await last_move(page), ['f3', 'g1']);

  // Keys and clicks; the current move is marked in the list and on the board.
  const steps = [
    [() => page.keyboard.press('ArrowLeft'), 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w', 'e5', ['e5', 'e7']],
    [() => page.keyboard.press('Home'), 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w', null, []],
    [() => page.keyboard.press('ArrowRight'), 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b', 'e4', ['e2', 'e4']],
    [() => page.keyboard.press('End'), 'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b', 'Nf3', ['f3', 'g1']],
    [() => page.click('#moves .move[data-index="1"]'), 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b', 'e4', ['e2', 'e4']],
    [() => page.click('#next'), 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w', 'e5', ['e5', 'e7']],
    [() => page.click('#first'), 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w', null, []],
  ];
  for (const [step, position, current, marked] of steps) {
    await step();
    await until_fen(page, position);
    assert.equal(await page.evaluate(() => document.querySelector('#moves .move.current')?.textContent ?? null), current);
    assert.deepEqual(await last_move(page), marked);
  }
  // Keys typed into a field stay in the field.
  await page.click('#fen');
  await page.keyboard.press('End');
  assert.match(await fen(page), /^rnbqkbnr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP/);

  // A move from inside the game replaces what followed.
  await page.click('#moves .move[data-index="1"]');
  await move(page, 'c7', 'c5');
  await until_fen(page, 'rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w');
  assert.deepEqual(await moves_text(page), ['e4', 'c5']);

  // A promotion shows the four pieces; the one chosen is played, Escape plays none.
  await set_fen(page, '4k3/1P6/8/8/8/8/8/4K3 w - - 0 1');
  await move(page, 'b7', 'b8');
  await page.waitForSelector('.promotion-dialog-button-group', wait);
  assert.equal(await page.locator('.promotion-dialog-button-group').count(), 4);
  await page.waitForTimeout(400);  // the dialog fades in
  await screenshot(page, 'promotion');
  await page.click('.promotion-dialog-button-group[data-piece="wn"]');
  await until_fen(page, '1N2k3/8/8/8/8/8/8/4K3 b');
  assert.deepEqual(await moves_text(page), ['b8=N']);
  await page.keyboard.press('Home');
  await move(page, 'b7', 'b8');
  await page.waitForSelector('.promotion-dialog-button-group', wait);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.promotion-dialog-button-group'), null, wait);
  assert.match(await fen(page), /^4k3\/1P6\//);
  assert.equal(await page.locator('#board [data-square="b7"] use').count() > 0, true, 'the pawn is back on b7');

  // A bad FEN is reported and the position stays.
  await set_fen(page, 'rnbqkbnr/pppppppp/8/8 w KQkq - 0 1');
  await page.waitForSelector('#error:not([hidden])', wait);
  assert.match(await page.textContent('#error'), /Bad FEN: .*eight ranks/);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("Chess960: castling in the engine's lines, on the board and in a loaded game, all in SAN", async () => {
  const page = await open();
  await page.check('#chess960');
  // The king on b1 castles long with the a1 rook, and that mates.
  await set_fen(page, '2rkr3/R7/8/8/8/8/2P1P3/RK6 w Q - 0 1');
  await page.waitForFunction(() => /^#1\s+1\. O-O-O#/.test(document.querySelector('#lines li')?.textContent || ''), null, wait);
  assert.equal(await page.getAttribute('#board .arrows .arrow', 'data-arrow'), 'b1a1', 'the arrow to the rook');
  await screenshot(page, 'chess960');

  // The king onto its own rook castles.
  await set_fen(page, '1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1');
  await move(page, 'e1', 'g1');
  await until_fen(page, '1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b kq');
  assert.deepEqual(await moves_text(page), ['O-O']);

  // A Chess960 game switches the mode on and reads its castling.
  await page.uncheck('#chess960');
  await load_pgn(page, '[Variant "Chess960"]\n[FEN "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1"]\n\n' +
    '1. g3 g6 2. O-O O-O 3. Nd3 Nd6 *');
  await until_fen(page, 'bq1brrkn/pppppp1p/3n2p1/8/8/3N2P1/PPPPPP1P/BQ1BRRKN w');
  assert.equal(await page.isChecked('#chess960'), true);
  assert.deepEqual(await moves_text(page), ['g3', 'g6', 'O-O', 'O-O', 'Nd3', 'Nd6']);
  const depth = await page.evaluate(() => window.velkoro_stats.depth);
  await page.waitForFunction((depth) => window.velkoro_stats.depth > depth + 2, depth, wait);
  assert.equal(await page.isHidden('#error'), true, 'the engine took the game');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('Load PGN goes to the last position, and every move is a click or a key away', async () => {
  const page = await open();
  const game = '[Event "casual"]\n[White "A"]\n[Black "B"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O ' +
    '6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 9. Bxc4 Nd5 10. Bxe7 Qxe7 { a comment } 11. O-O Nxc3 12. Rxc3 e5 1/2-1/2';
  await load_pgn(page, game);
  const last = 'r1b2rk1/pp1nqppp/2p5/4p3/2BP4/2R1PN2/PP3PPP/3Q1RK1 w - - 0 13';
  await until_fen(page, last);
  const moves = await moves_text(page);
  assert.equal(moves.length, 24);
  assert.equal(await page.locator('#moves .move.current').textContent(), 'e5');
  assert.deepEqual(await last_move(page), ['e5', 'e6']);
  assert.equal(await drawn_placement(page, last.split(' ')[0]), last.split(' ')[0]);
  // Held down, the arrow key steps back through the game; the board keeps up.
  for (let i = 0; i < 24; ++i) await page.keyboard.press('ArrowLeft');
  await until_fen(page, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w');
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR';
  assert.equal(await drawn_placement(page, start), start);
  for (let i = 0; i < 24; ++i) await page.keyboard.press('ArrowRight');
  assert.equal(await drawn_placement(page, last.split(' ')[0]), last.split(' ')[0]);
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowLeft');
  await until_fen(page, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w');
  await page.click('#moves .move[data-index="9"]');
  await until_fen(page, 'rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N1P3/PP3PPP/R2QKBNR b KQkq - 0 5');
  await page.click('#last');
  assert.equal(await fen(page), last);
  await page.keyboard.press('ArrowRight');
  assert.equal(await fen(page), last, 'no step past the end');
  // A PGN with an illegal move is refused, naming it.
  await load_pgn(page, '1. e4 e5 2. Ke3 *');
  await page.waitForSelector('#error:not([hidden])', wait);
  assert.match(await page.textContent('#error'), /Bad PGN: move 3 \(Ke3\)/);
  assert.equal(await fen(page), last);
  await screenshot(page, 'loaded');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a reviewed game: each side's accuracy beside its counts, the blunder named, the bar still as tall as the board", async () => {
  const page = await open({ width: 1280, height: 900 });
  await page.fill('#pgn', '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#');
  await page.selectOption('#review-time', '0.2');
  await page.click('#review');
  await until_fen(page, 'r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b');
  await page.waitForFunction(() => /moves reviewed/.test(document.querySelector('#review-status').textContent), null, wait);
  assert.equal(await page.locator('#graph circle').count(), 8);

  const rows = await page.$$eval('#review-summary tbody tr', (rows) =>
    rows.map((row) => [...row.children].map((cell) => cell.textContent)));
  assert.equal(rows.length, 2);
  const [white, black] = rows;
  assert.equal(white[0], 'White');
  assert.equal(black[0], 'Black');
  for (const row of rows) assert.match(row[1], /^\d{1,3}%$/);
  assert.equal(black[4], '1', 'one blunder for Black');
  assert.equal(white[4], '0');
  assert.ok(parseInt(black[1]) < parseInt(white[1]), `Black (${black[1]}) played worse than White (${white[1]})`);
  assert.deepEqual(await page.$$eval('#review-summary thead th', (cells) => cells.map((cell) => cell.textContent)),
    ['', 'Accuracy', 'Inaccuracies', 'Mistakes', 'Blunders']);

  const blunder = page.locator('#moves .move.blunder');
  assert.equal(await blunder.count(), 1);
  assert.equal(await blunder.textContent(), 'Nf6??');
  await blunder.click();
  await until_fen(page, 'r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w');
  assert.match(await page.textContent('#move-note'), /^Nf6\?\? is a blunder \(it gives away \d+% of the winning chances\): \S+ was better\.$/);
  await page.click('#graph circle[data-index="3"]');
  await until_fen(page, 'rnbqkbnr/pppp1ppp/8/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b');
  await page.click('#moves .move[data-index="6"]');
  await page.waitForFunction(() => window.velkoro_stats.depth >= 8, null, wait);
  assert_bar_beside_board(await geometry(page));
  await screenshot(page, 'reviewed');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a phone-width screen: nothing wider than it, the board across it with its bar, the panel below', async () => {
  const page = await open({ width: 390, height: 844 }, { deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.fill('#pgn', '1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6');
  await page.selectOption('#review-time', '0.2');
  await page.click('#review');
  await page.waitForFunction(() => /moves reviewed/.test(document.querySelector('#review-status').textContent), null, wait);
  await page.selectOption('#multipv', '2');
  await page.waitForFunction(() => document.querySelectorAll('#board .arrows .arrow').length == 2, null, wait);
  await page.click('#previous');
  await until_fen(page, 'rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b');

  const layout = await geometry(page);
  assert.ok(layout.width <= 390, `the page is ${layout.width} px wide`);
  assert.ok(layout.board.width >= 300 && layout.board.right <= 390, JSON.stringify(layout.board));
  assert.ok(layout.bar.left >= 0);
  assert_bar_beside_board(layout);
  assert.ok(layout.panel.top >= layout.board.bottom, 'the panel under the board');
  const buttons = await page.$$eval('#navigation button', (buttons) => buttons.map((b) => b.getBoundingClientRect().right));
  assert.ok(Math.max(...buttons) <= 390, 'the navigation fits');
  await screenshot(page, 'phone');
  await screenshot(page, 'phone-whole-page', true);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a WebAssembly module that cannot be loaded is reported', async () => {
  const page = await browser.newPage();
  await page.route('**/velkoro.wasm', (route) => route.abort());
  await page.goto(url);
  await page.waitForSelector('#error:not([hidden])', wait);
  assert.match(await page.textContent('#error'), /engine/i);
  await page.close();
});
