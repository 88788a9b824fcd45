// The analysis page in headless Chromium: analysis on load, a FEN, MultiPV, a move on the board, stop, errors,
// a game review; a screenshot of the page in analysis is written and its path printed.
//   node --test web/test/page_test.mjs   (after make web)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const wait = { timeout: 60000 };
let server, url, browser;

// Debian's chromium from the path, never a downloaded browser; playwright gives it a fresh profile.
function chromium_path() {
  return process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

before(async () => {
  ({ server, url } = await serve(join(root, 'build/web')));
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

const depth_of = async (page) => Number((await page.textContent('#depth')).replace(/\D/g, '') || 0);

async function square(page, name) {
  await page.click(`#board [data-square="${name}"]`);
}

test('the page analyses, takes a FEN, more lines, a move on the board, and stops', async () => {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);

  // The start position is analysed on load.
  await page.waitForFunction(() => window.velkoro_stats && window.velkoro_stats.depth >= 1, null, wait);
  const first_info = await page.evaluate(() => window.velkoro_stats.first_info_ms);
  console.log(`first info line ${Math.round(first_info)} ms after the page began to load`);
  assert.match(await page.textContent('#engine-name'), /Velkoro/);

  // A position by FEN: lines in SAN for it, the depth rising.
  await page.fill('#fen', 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
  await page.click('#set-fen');
  await page.waitForFunction(() => /^\S+ 3\. /.test(document.querySelector('#lines li')?.textContent || ''), null, wait);
  const early = await depth_of(page);
  await page.waitForFunction((d) => window.velkoro_stats.depth > d + 2, early, wait);

  // More lines.
  await page.selectOption('#multipv', '3');
  await page.waitForFunction(() => document.querySelectorAll('#lines li').length == 3, null, wait);
  const arrows = await page.locator('#board .arrows > *').count();
  assert.ok(arrows >= 1, 'the best move is drawn as an arrow');
  const screenshot = join(root, 'build/web-test/analysis.png');
  mkdirSync(join(screenshot, '..'), { recursive: true });
  await page.waitForTimeout(1500);
  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);

  // A move on the board: the bishop to c4, then Black's lines.
  await square(page, 'f1');
  await square(page, 'c4');
  await page.waitForFunction(() => document.querySelector('#fen').value.includes(' b KQkq'), null, wait);
  assert.match(await page.textContent('#moves'), /3\. Bc4/);
  await page.waitForFunction(() => /^\S+ 3… /.test(document.querySelector('#lines li')?.textContent || ''), null, wait);

  // Stop: the depth stays where it is; Go starts again.
  await page.click('#go-stop');
  assert.equal(await page.textContent('#go-stop'), 'Go');
  await page.waitForTimeout(300);
  const stopped = await page.textContent('#depth');
  await page.waitForTimeout(1500);
  assert.equal(await page.textContent('#depth'), stopped);
  await page.click('#go-stop');
  await page.waitForFunction((text) => document.querySelector('#depth').textContent != text, stopped, wait);

  // A bad FEN is reported, and the position stays.
  await page.fill('#fen', 'rnbqkbnr/pppppppp/8/8 w KQkq - 0 1');
  await page.click('#set-fen');
  await page.waitForSelector('#error:not([hidden])', wait);
  assert.match(await page.textContent('#error'), /Bad FEN/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a game review marks the blunder, shows the better move and the graph leads to its positions', async () => {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  await page.goto(url);
  await page.waitForFunction(() => window.velkoro_stats.depth >= 1, null, wait);
  await page.fill('#pgn', '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#');
  await page.selectOption('#review-time', '0.2');
  await page.click('#review');
  await page.waitForFunction(() => document.querySelector('#review-status').textContent.startsWith('White:'), null, wait);
  assert.equal(await page.locator('#graph circle').count(), 8);
  const blunder = page.locator('#moves li.blunder');
  assert.equal(await blunder.count(), 1);
  assert.match(await blunder.textContent(), /^Nf6 \(blunder, \S+ better\)/);
  assert.match(await page.textContent('#review-status'), /Black: \d+ inaccurac(y|ies), \d+ mistakes?, 1 blunder\b/);
  await page.click('#graph circle[data-index="3"]');
  await page.waitForFunction(() => document.querySelector('#fen').value.startsWith('rnbqkbnr/pppp1ppp/8/4p2Q'), null, wait);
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
