// Figures of the web build in headless Chromium: the bench's speed in a Web Worker (with the network and without)
// and the time from the page's start to its first line of analysis, over several loads.
//   node web/measure.mjs [loads]   (after make web)
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const loads = Number(process.argv[2] || 5);
const { server, url } = await serve(join(here, '../build/web'));
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'],
});
try {
  const first_info = [];
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.velkoro_stats && window.velkoro_stats.first_info_ms !== null, null,
      { timeout: 60000 });
    first_info.push(Math.round(await page.evaluate(() => window.velkoro_stats.first_info_ms)));
    await page.close();
  }
  console.log(`first info line after ${first_info.join(', ')} ms`);

  const page = await browser.newPage();
  await page.goto(`${url}vendor/chess.js/chess.js`);  // any page of the origin, without its own engine
  for (const setup of ['', 'setoption name Use Network value false']) {
    const result = await page.evaluate(
      (setup) =>
        new Promise((resolve) => {
          const worker = new Worker('/engine/velkoro.js');
          const lines = [];
          worker.onmessage = (event) => {
            if (typeof event.data != 'string') return resolve(`error ${JSON.stringify(event.data)}`);
            if (event.data.startsWith('Nodes')) lines.push(event.data);
            if (event.data.startsWith('Nodes/second')) {
              worker.terminate();
              resolve(lines.join(', '));
            }
          };
          if (setup) worker.postMessage(setup);
          worker.postMessage('bench');
        }),
      setup,
    );
    console.log(`bench in a worker${setup ? ` (${setup})` : ''}: ${result}`);
  }
} finally {
  await browser.close();
  server.close();
}
